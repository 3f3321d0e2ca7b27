/*
 * Shows the general settings in the dialog's controls and takes them back when the user accepts.
 * The constructor fills the controls through showValues, and showDefaults changes the controls
 * alone, so cancelling leaves the settings as they were. ok and save both go through
 * applyControls; save also writes the settings file. The DOS window choice travels through
 * _GetWinClose and _SetWinClose instead of SettingsValues.
 */
#include "SettingsDialog.h"

#include "MainWindow.h"
#include "Program.h"
#include "Settings.h"
#include "ToolBoxes.h"
#include "ui_SETTINGS_DIALOG.h"

#include "vellkit.h"

#include "platform/dialogs/dialogs.h"

#include <QPushButton>
#include <QRadioButton>

namespace {

constexpr int kOk = 141, kSave = 142, kDefault = 143, kCancel = 2;

// The order matters: in an exclusive group Qt won't uncheck the checked button, so the other one
// has to be checked first.
void choose(QRadioButton *on, QRadioButton *off)
{
    on->setChecked(true);
    off->setChecked(false);
}

} // namespace

SettingsDialog::SettingsDialog(QWidget *parent)
    : QDialog(parent), ui_(std::make_unique<Ui::SETTINGS_DIALOG>())
{
    ui_->setupUi(this);
    // It works on the child widgets, so it needs setupUi before it, and it must precede the choice
    // of the default button.
    tools::finishDialog(*this);
    // Enter cancels.
    ui_->cancelButton->setDefault(true);
    connect(ui_->okButton, &QPushButton::clicked, this, &SettingsDialog::ok);
    connect(ui_->saveButton, &QPushButton::clicked, this, &SettingsDialog::save);
    connect(ui_->defaultButton, &QPushButton::clicked, this, &SettingsDialog::showDefaults);
    connect(ui_->cancelButton, &QPushButton::clicked, this, [this] { done(kCancel); });
    showValues();
}

SettingsDialog::~SettingsDialog() = default;

int SettingsDialog::run()
{
    return platform::dialogs::execDialog(*this, "SETTINGS_DIALOG");
}

// Escape and closing the window arrive here; the override gives them the Cancel button's result,
// 2, in place of QDialog's 0.
void SettingsDialog::reject()
{
    done(kCancel);
}

void SettingsDialog::showValues()
{
    // Values are 0 or 1 once loaded, so a button of another group is never chosen.
    const SettingsValues &v = settings().values;
    if (v.wipeMethod) choose(ui_->governmentWipe, ui_->fastWipe); else choose(ui_->fastWipe, ui_->governmentWipe);
    if (v.processMode) choose(ui_->oneByOne, ui_->batchMode); else choose(ui_->batchMode, ui_->oneByOne);
    if (v.actOn) choose(ui_->actOnClipboard, ui_->actOnFiles); else choose(ui_->actOnFiles, ui_->actOnClipboard);
    // Any answer but 1 is shown as "don't close".
    if (_GetWinClose() == 1) choose(ui_->closeOnExit, ui_->dontClose); else choose(ui_->dontClose, ui_->closeOnExit);
    ui_->wipePrompt->setChecked(v.wipePrompt);
    ui_->removePrompt->setChecked(v.removePrompt);
    ui_->clearPrompt->setChecked(v.clearPrompt);
    ui_->checkPassword->setChecked(v.checkPassword);
    ui_->dropPrompt->setChecked(v.dropPrompt);
    ui_->keepList->setChecked(v.keepList);
    // The box is worded the other way round: sound 0 checks it, and applyControls turns a checked
    // box back into 0.
    ui_->noSound->setChecked(v.sound == 0);
}

void SettingsDialog::showDefaults()
{
    choose(ui_->governmentWipe, ui_->fastWipe);
    choose(ui_->batchMode, ui_->oneByOne);
    choose(ui_->actOnFiles, ui_->actOnClipboard);
    choose(ui_->closeOnExit, ui_->dontClose);
    for (QAbstractButton *b : {ui_->wipePrompt, ui_->removePrompt, ui_->clearPrompt, ui_->checkPassword,
                               ui_->dropPrompt})
        b->setChecked(true);
    ui_->keepList->setChecked(false);
    ui_->noSound->setChecked(false);
}

void SettingsDialog::applyControls()
{
    SettingsValues &v = settings().values;
    v.wipeMethod = ui_->governmentWipe->isChecked() ? 1 : 0;
    v.processMode = ui_->oneByOne->isChecked() ? 1 : 0;
    v.actOn = ui_->actOnClipboard->isChecked() ? 1 : 0;
    _SetWinClose(ui_->closeOnExit->isChecked() ? 1 : 0);
    v.wipePrompt = ui_->wipePrompt->isChecked();
    v.removePrompt = ui_->removePrompt->isChecked();
    v.clearPrompt = ui_->clearPrompt->isChecked();
    v.checkPassword = ui_->checkPassword->isChecked();
    v.dropPrompt = ui_->dropPrompt->isChecked();
    v.keepList = ui_->keepList->isChecked();
    v.sound = ui_->noSound->isChecked() ? 0 : 1;
}

void SettingsDialog::setModeText()
{
    // Without a main window there is no mode text to update.
    if (MainWindow *w = program().mainWindow)
        w->setProcessModeText(settings().values.processMode ? QStringLiteral("One by One")
                                                            : QStringLiteral("Batch"));
}

void SettingsDialog::ok()
{
    applyControls();
    setModeText();
    done(kOk);
}

void SettingsDialog::save()
{
    applyControls();
    // The snapshot is taken only of settings that were really written. After a failed write the
    // user is told, the new values stay in force in memory, and the dialog still closes with
    // kSave.
    if (saveSettings())
        takeSettingsSnapshot(SnapshotPart::General);
    else
        showSettingsNotWritten(this);
    flushSettings();
    setModeText();
    done(kSave);
}
