/*
 * Offers four sign and check actions and, for signing, asks for a user ID in a second prompt.
 * choose() turns the pressed button into dialogChoice 1 to 4 in the shared operationState() and
 * closes the dialog; run() reads that value back once the dialog has ended. Only choice 1 leads to
 * the prompt, whose answer goes to pgpBuffers().recipientText.
 */
#include "SignOptionsDialog.h"

#include "FileOperationDialog.h"
#include "OperationState.h"
#include "PgpBuffers.h"
#include "Program.h"
#include "ui_SIGN_DIALOG.h"

namespace {

enum Id { Sign = 232, CreateCert = 201, Check = 200, DetachCert = 202 };

} // namespace

SignOptionsDialog::SignOptionsDialog(QWidget *parent)
    : OptionsDialog(parent, "SIGN_DIALOG", "Sign/Check "), ui_(std::make_unique<Ui::SIGN_DIALOG>())
{
    ui_->setupUi(this);
    setUpTemplate();
}

SignOptionsDialog::~SignOptionsDialog() = default;

void SignOptionsDialog::run()
{
    // For this operation recipientText holds the signer's user ID.
    pgp::pgpBuffers().recipientText.clear();
    OptionsDialog::run();
    OperationState &state = operationState();
    if (state.dialogChoice != 1)
        return;
    // An empty user ID signs with PGP's default key.
    FileOperationDialog prompt({"Sign", "[Your User ID]", false, 254}, program().currentFile,
                               parentWidget());
    // Cancelling the prompt replaces choice 1 with kChoiceStop, so no sign request is left
    // standing without its user ID.
    if (prompt.run() == FileOperationDialog::Outcome::Accepted)
        pgp::pgpBuffers().recipientText = prompt.firstField();
    else
        state.dialogChoice = kChoiceStop;
}

bool SignOptionsDialog::choose(int id)
{
    OperationState &state = operationState();
    switch (id) {
    // Only Sign reads the two check boxes; the other three choices leave armor and textMode as
    // they were.
    case Sign:
        state.dialogChoice = 1;
        state.armor = ui_->armorBox->isChecked();
        state.textMode = ui_->textBox->isChecked();
        break;
    case Check:
        state.dialogChoice = 2;
        break;
    case CreateCert:
        state.dialogChoice = 3;
        break;
    case DetachCert:
        state.dialogChoice = 4;
        break;
    default:
        return false;
    }
    done(id);
    return true;
}
