/*
 * Shows a dropped file's path, shortened to 22 characters, and returns from run() the id that the
 * pressed button passed to done().
 */
#include "DropDialog.h"

#include "Commands.h"
#include "ListEntries.h"
#include "TemplateDialog.h"
#include "ui_DROP_DIALOG.h"

#include "platform/dialogs/dialogs.h"

#include <QPushButton>

DropDialog::DropDialog(const std::string &path, QWidget *parent)
    : QDialog(parent), ui_(std::make_unique<Ui::DROP_DIALOG>())
{
    ui_->setupUi(this);
    setUpTemplateDialog(*this, [this](int id) { done(id); });
    ui_->fileName->setText(QString::fromStdString(condensePath(path, 22)));
    for (QPushButton *b : findChildren<QPushButton *>())
        b->setAutoDefault(false);
    ui_->encryptButton->setDefault(true);
}

DropDialog::~DropDialog() = default;

int DropDialog::run()
{
    return platform::dialogs::execDialog(*this, "DROP_DIALOG");
}

// Escape ends here; passing cmd::Cancel gives run() the Cancel button's id instead of QDialog's
// usual 0.
void DropDialog::reject()
{
    done(cmd::Cancel);
}
