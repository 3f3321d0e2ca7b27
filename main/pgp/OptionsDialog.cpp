/*
 * Runs an options dialog and leaves its answer in operationState().dialogChoice: run() starts it
 * at Cancel, then pressed() sets Stop, asks the derived class's choose(), or falls back to
 * reject().
 */
#include "OptionsDialog.h"

#include "ListEntries.h"
#include "OperationState.h"
#include "Program.h"
#include "TemplateDialog.h"

#include "platform/dialogs/dialogs.h"

namespace {

constexpr int kStop = 280;

} // namespace

OptionsDialog::OptionsDialog(QWidget *parent, const char *templateName, const char *captionPrefix)
    : QDialog(parent), templateName_(templateName), captionPrefix_(captionPrefix)
{
}

void OptionsDialog::setUpTemplate()
{
    setUpTemplateDialog(*this, [this](int id) { pressed(id); });
    // The caption is built once, so program().currentFile must already hold the wanted text when
    // setUpTemplate runs.
    setWindowTitle(QString::fromStdString(captionPrefix_ + condensePath(program().currentFile, 35)));
}

void OptionsDialog::run()
{
    operationState().dialogChoice = kChoiceCancel;
    platform::dialogs::execDialog(*this, templateName_);
}

void OptionsDialog::pressed(int id)
{
    if (id == kStop) {
        operationState().dialogChoice = kChoiceStop;
        done(id);
    } else if (!choose(id)) {
        reject();
    }
}

void OptionsDialog::reject()
{
    operationState().dialogChoice = kChoiceCancel;
    QDialog::reject();
}
