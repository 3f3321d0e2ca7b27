#include "EncryptOptionsDialog.h"

#include "ListEntries.h"
#include "OperationState.h"
#include "Program.h"
#include "RecipientDialog.h"
#include "TemplateDialog.h"
#include "ui_ENCRYPT_DIALOG.h"

#include "platform/dialogs/dialogs.h"

namespace {

enum Id { Conventional = 230, Unsigned = 231, Signed = 232, Cancel = 127, Stop = 280 };

} // namespace

EncryptOptionsDialog::EncryptOptionsDialog(QWidget *parent)
    : QDialog(parent), ui_(std::make_unique<Ui::ENCRYPT_DIALOG>())
{
    ui_->setupUi(this);
    setUpTemplateDialog(*this, [this](int id) { pressed(id); });
    setWindowTitle(QStringLiteral("Encryption of %1")
                       .arg(QString::fromStdString(condensePath(program().currentFile, 35))));
}

EncryptOptionsDialog::~EncryptOptionsDialog() = default;

void EncryptOptionsDialog::run()
{
    operationState().dialogChoice = kChoiceCancel;
    platform::dialogs::execDialog(*this, "ENCRYPT_DIALOG");
}

void EncryptOptionsDialog::pressed(int id)
{
    OperationState &state = operationState();
    switch (id) {
    case Conventional:
        state.dialogChoice = 1;
        state.wipe = ui_->wipeBox->isChecked();
        state.armor = ui_->armorBox->isChecked();
        done(id);
        break;
    case Unsigned:
    case Signed:
        state.dialogChoice = id == Unsigned ? 2 : 3;
        // Left without OK: the options stay open for another choice.
        if (RecipientDialog(id == Unsigned ? RecipientDialog::FileUnsigned
                                           : RecipientDialog::FileSigned,
                            this)
                .run() != 1)
            break;
        state.wipe = ui_->wipeBox->isChecked();
        state.armor = ui_->armorBox->isChecked();
        state.textMode = ui_->textBox->isChecked();
        state.eyesOnly = ui_->eyesOnlyBox->isChecked();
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

void EncryptOptionsDialog::reject()
{
    operationState().dialogChoice = kChoiceCancel;
    QDialog::reject();
}
