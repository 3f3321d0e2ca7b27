/*
 * Records the chosen kind of encryption and the state of the boxes in the shared operation state;
 * the unsigned and signed kinds first open a second dialog for the recipients.
 */
#include "EncryptOptionsDialog.h"

#include "OperationState.h"
#include "RecipientDialog.h"
#include "ui_ENCRYPT_DIALOG.h"

namespace {

enum Id { Conventional = 230, Unsigned = 231, Signed = 232 };

} // namespace

EncryptOptionsDialog::EncryptOptionsDialog(QWidget *parent)
    : OptionsDialog(parent, "ENCRYPT_DIALOG", "Encryption of "),
      ui_(std::make_unique<Ui::ENCRYPT_DIALOG>())
{
    ui_->setupUi(this);
    setUpTemplate();
}

EncryptOptionsDialog::~EncryptOptionsDialog() = default;

bool EncryptOptionsDialog::choose(int id)
{
    OperationState &state = operationState();
    switch (id) {
    case Conventional:
        state.dialogChoice = 1;
        // textMode and eyesOnly keep their earlier values here: only the other two choices set
        // them.
        state.wipe = ui_->wipeBox->isChecked();
        state.armor = ui_->armorBox->isChecked();
        done(id);
        return true;
    case Unsigned:
    case Signed:
        state.dialogChoice = id == Unsigned ? 2 : 3;
        // Left without OK: the options stay open for another choice.
        if (RecipientDialog(id == Unsigned ? RecipientDialog::FileUnsigned
                                           : RecipientDialog::FileSigned,
                            this)
                .run() != 1)
            return true;
        // Reached only when RecipientDialog returned 1. On any other result the boxes are not
        // stored, though dialogChoice is already set, and the id still counts as handled.
        state.wipe = ui_->wipeBox->isChecked();
        state.armor = ui_->armorBox->isChecked();
        state.textMode = ui_->textBox->isChecked();
        state.eyesOnly = ui_->eyesOnlyBox->isChecked();
        done(id);
        return true;
    default:
        return false;
    }
}
