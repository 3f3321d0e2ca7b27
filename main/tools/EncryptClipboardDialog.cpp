/*
 * Lets the user pick a kind of encryption and two options, and hands the result back through
 * choice_. run() resets choice_ and both boxes before showing the dialog; pressed() receives the
 * button ids and fills choice_ just before done(), so run() returns None unless a kind was
 * accepted.
 */
#include "EncryptClipboardDialog.h"

#include "RecipientDialog.h"
#include "TemplateDialog.h"
#include "ui_ENCRCLIP_DIALOG.h"

#include "platform/dialogs/dialogs.h"

namespace {

enum Id { ConventionalId = 230, UnsignedId = 231, SignedId = 232 };

} // namespace

EncryptClipboardDialog::EncryptClipboardDialog(QWidget *parent)
    : QDialog(parent), ui_(std::make_unique<Ui::ENCRCLIP_DIALOG>())
{
    ui_->setupUi(this);
    setUpTemplateDialog(*this, [this](int id) { pressed(id); });
}

EncryptClipboardDialog::~EncryptClipboardDialog() = default;

EncryptClipboardDialog::Choice EncryptClipboardDialog::run()
{
    choice_ = {};
    ui_->eyesBox->setChecked(false);
    ui_->textBox->setChecked(false);
    platform::dialogs::execDialog(*this, "ENCRCLIP_DIALOG");
    return choice_;
}

void EncryptClipboardDialog::pressed(int id)
{
    Kind kind = None;
    switch (id) {
    case ConventionalId:
        kind = Conventional;
        break;
    case UnsignedId:
    case SignedId: {
        kind = id == UnsignedId ? Unsigned : Signed;
        RecipientDialog recipients(kind == Unsigned ? RecipientDialog::ClipUnsigned
                                                    : RecipientDialog::ClipSigned,
                                   this);
        // Not confirmed: the choice stays open for another try.
        if (recipients.run() != 1)
            return;
        break;
    }
    // An id other than the three kinds cancels the dialog.
    default:
        reject();
        return;
    }
    choice_ = {kind, ui_->textBox->isChecked(), ui_->eyesBox->isChecked()};
    done(id);
}

void EncryptClipboardDialog::reject()
{
    // Escape and closing the window also arrive here, so a cancelled dialog yields None with both
    // options off.
    choice_ = {};
    QDialog::reject();
}
