#include "DecryptOptionsDialog.h"

#include "ListEntries.h"
#include "OperationState.h"
#include "Program.h"
#include "TemplateDialog.h"
#include "ui_DECRYPT_DIALOG.h"

#include "platform/dialogs/dialogs.h"

namespace {

enum Id { Normal = 240, LeaveSignature = 241, DisplayOnly = 242, Cancel = 127, Stop = 280 };

} // namespace

DecryptOptionsDialog::DecryptOptionsDialog(QWidget *parent)
    : QDialog(parent), ui_(std::make_unique<Ui::DECRYPT_DIALOG>())
{
    ui_->setupUi(this);
    setUpTemplateDialog(*this, [this](int id) { pressed(id); });
    setWindowTitle(QStringLiteral("Decryption of %1")
                       .arg(QString::fromStdString(condensePath(program().currentFile, 35))));
}

DecryptOptionsDialog::~DecryptOptionsDialog() = default;

void DecryptOptionsDialog::run()
{
    operationState().dialogChoice = kChoiceCancel;
    platform::dialogs::execDialog(*this, "DECRYPT_DIALOG");
}

void DecryptOptionsDialog::pressed(int id)
{
    OperationState &state = operationState();
    switch (id) {
    case Normal:
    case LeaveSignature:
        state.dialogChoice = id == Normal ? 1 : 2;
        state.recoverName = ui_->recoverBox->isChecked();
        done(id);
        break;
    case DisplayOnly:
        state.dialogChoice = 3;
        done(id);
        break;
    case Stop:
        state.dialogChoice = kChoiceStop;
        done(id);
        break;
    default:
        reject();
        break;
    }
}

void DecryptOptionsDialog::reject()
{
    operationState().dialogChoice = kChoiceCancel;
    QDialog::reject();
}
