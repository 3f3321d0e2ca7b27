#include "SignOptionsDialog.h"

#include "FileOperationDialog.h"
#include "ListEntries.h"
#include "OperationState.h"
#include "PgpBuffers.h"
#include "Program.h"
#include "TemplateDialog.h"
#include "ui_SIGN_DIALOG.h"

#include "platform/dialogs/dialogs.h"

namespace {

enum Id { Sign = 232, CreateCert = 201, Check = 200, DetachCert = 202, Cancel = 127, Stop = 280 };

} // namespace

SignOptionsDialog::SignOptionsDialog(QWidget *parent)
    : QDialog(parent), ui_(std::make_unique<Ui::SIGN_DIALOG>())
{
    ui_->setupUi(this);
    setUpTemplateDialog(*this, [this](int id) { pressed(id); });
    setWindowTitle(QStringLiteral("Sign/Check %1")
                       .arg(QString::fromStdString(condensePath(program().currentFile, 35))));
}

SignOptionsDialog::~SignOptionsDialog() = default;

void SignOptionsDialog::run()
{
    OperationState &state = operationState();
    state.dialogChoice = kChoiceCancel;
    // For this operation recipientText holds the signer's user ID.
    pgp::pgpBuffers().recipientText.clear();
    platform::dialogs::execDialog(*this, "SIGN_DIALOG");
    if (state.dialogChoice != 1)
        return;
    // Sign asks for the user ID; an empty one signs with PGP's default key.
    FileOperationDialog prompt({"Sign", "[Your User ID]", false, 254}, program().currentFile,
                               parentWidget());
    if (prompt.run() == FileOperationDialog::Outcome::Accepted)
        pgp::pgpBuffers().recipientText = prompt.firstField();
    else
        state.dialogChoice = kChoiceStop;
}

void SignOptionsDialog::pressed(int id)
{
    OperationState &state = operationState();
    switch (id) {
    case Sign:
        state.dialogChoice = 1;
        state.armor = ui_->armorBox->isChecked();
        state.textMode = ui_->textBox->isChecked();
        done(id);
        break;
    case Check:
    case CreateCert:
    case DetachCert:
        state.dialogChoice = id == Check ? 2 : id == CreateCert ? 3 : 4;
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

void SignOptionsDialog::reject()
{
    operationState().dialogChoice = kChoiceCancel;
    QDialog::reject();
}
