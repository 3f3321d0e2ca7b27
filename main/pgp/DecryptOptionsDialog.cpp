/*
 * Records the chosen way of decrypting in the shared operation state as 1, 2 or 3 and closes the
 * dialog with the chosen id.
 */
#include "DecryptOptionsDialog.h"

#include "OperationState.h"
#include "ui_DECRYPT_DIALOG.h"

namespace {

enum Id { Normal = 240, LeaveSignature = 241, DisplayOnly = 242 };

} // namespace

DecryptOptionsDialog::DecryptOptionsDialog(QWidget *parent)
    : OptionsDialog(parent, "DECRYPT_DIALOG", "Decryption of "),
      ui_(std::make_unique<Ui::DECRYPT_DIALOG>())
{
    ui_->setupUi(this);
    setUpTemplate();
}

DecryptOptionsDialog::~DecryptOptionsDialog() = default;

bool DecryptOptionsDialog::choose(int id)
{
    OperationState &state = operationState();
    switch (id) {
    case Normal:
    case LeaveSignature:
        state.dialogChoice = id == Normal ? 1 : 2;
        state.recoverName = ui_->recoverBox->isChecked();
        break;
    case DisplayOnly:
        // recoverName keeps its earlier value here, since only the other two choices read the box.
        state.dialogChoice = 3;
        break;
    default:
        return false;
    }
    done(id);
    return true;
}
