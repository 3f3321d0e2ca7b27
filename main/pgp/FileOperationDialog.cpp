#include "FileOperationDialog.h"

#include "ListEntries.h"
#include "TemplateDialog.h"
#include "ui_FMSIMPLE_DIALOG.h"

#include "platform/dialogs/dialogs.h"

#include <QPushButton>

namespace {

constexpr int kOk = 141;
constexpr int kStop = 280;

} // namespace

FileOperationDialog::FileOperationDialog(const Form &form, const std::string &currentFile,
                                         QWidget *parent)
    : QDialog(parent), ui_(std::make_unique<Ui::FMSIMPLE_DIALOG>()), form_(form)
{
    ui_->setupUi(this);
    setUpTemplateDialog(*this, [this](int id) { pressed(id); });
    setWindowTitle(QString::fromStdString(form.title + " " + condensePath(currentFile, 35)));
    ui_->label->setText(QString::fromStdString(form.label));
    ui_->field->setMaxLength(form.maxLength);
    ui_->okButton->setDefault(true);
}

FileOperationDialog::~FileOperationDialog() = default;

FileOperationDialog::Outcome FileOperationDialog::run()
{
    outcome_ = Outcome::Cancelled;
    platform::dialogs::execDialog(*this, "FMSIMPLE_DIALOG");
    return outcome_;
}

void FileOperationDialog::pressed(int id)
{
    if (id == kOk) {
        const QString text = ui_->field->text();
        if (form_.required && text.isEmpty()) {
            platform::dialogs::messageBox(this, "Please fill in all the required fields.",
                                          "Vellora", platform::dialogs::Icon::Exclamation,
                                          platform::dialogs::Buttons::OK);
            return;
        }
        firstField_ = text.toStdString();
        outcome_ = Outcome::Accepted;
        done(id);
    } else if (id == kStop) {
        outcome_ = Outcome::Stopped;
        done(id);
    } else {
        reject();
    }
}

void FileOperationDialog::reject()
{
    outcome_ = Outcome::Cancelled;
    QDialog::reject();
}
