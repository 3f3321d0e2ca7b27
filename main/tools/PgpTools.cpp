/*
 * Carries out the menu commands by passing the work to the kit's underscore calls and the platform
 * layer, and reports through message boxes. Backup and reminder share one stored number,
 * settings().lastBackup: backupKeyrings sets it after a successful backup, and backupReminder
 * compares it with the present elapsed time. A stored 0 keeps the reminder silent.
 */
#include "PgpTools.h"

#include "FindFileDialog.h"
#include "MainWindow.h"
#include "Program.h"
#include "Settings.h"
#include "ToolBoxes.h"

#include "vellkit.h"

#include "platform/dialogs/dialogs.h"
#include "platform/dosfs/dosfs.h"
#include "platform/exec/exec.h"
#include "platform/shell/shell.h"


namespace dlg = platform::dialogs;
namespace dosfs = platform::dosfs;

namespace pgptools {

void updateRecipientList(MainWindow &window)
{
    window.setStatusText(QStringLiteral("Updating Recipient List..."));
    _UpdateRL(0);
    window.setStatusText(QStringLiteral("Ready."));
    dlg::messageBox(&window, "Recipient List updated !", "Vellora", dlg::Icon::Information, dlg::Buttons::OK);
}

void backupKeyrings(MainWindow &window)
{
    const auto drive = FindFileDialog::selectDrive(&window, QStringLiteral("Backup Keyrings..."));
    if (!drive)
        return;
    // Only a result of 0 from _BackupKR moves the stored time on; after any other result the old
    // time stays, and the reminder goes on counting from it.
    if (_BackupKR(drive->c_str()) == 0 && !writeLastBackup(_GetElapsedTime()))
        showSettingsNotWritten(&window);
}

void restoreKeyrings(MainWindow &window)
{
    const auto drive = FindFileDialog::selectDrive(&window, QStringLiteral("Restore Keyrings..."));
    if (drive)
        _RestoreKR(drive->c_str());
}

void backupReminder(MainWindow &window)
{
    const int32_t last = settings().lastBackup;
    if (last == 0)
        return;
    // With 100 stored, an elapsed time of 130 gives 30 and stays silent; 131 asks.
    if (_GetElapsedTime() - last <= 30)
        return;
    const int answer = dlg::messageBox(&window,
                                       "Your last keyrings backup occured more than 30 days ago.\n"
                                       "Do you want to make backup now ?",
                                       "Vellora", dlg::Icon::Question, dlg::Buttons::YesNoCancel);
    // Yes goes through the normal backup, which renews the stored time. No changes nothing, so the
    // next call asks again. Cancel leads to the second question, where Yes stores the 0 tested
    // above.
    if (answer == dlg::IdYes) {
        backupKeyrings(window);
    } else if (answer == dlg::IdCancel &&
               dlg::messageBox(&window, "Do you want to disable the automatic reminder ?", "Vellora",
                               dlg::Icon::Question, dlg::Buttons::YesNo) == dlg::IdYes) {
        if (!writeLastBackup(0))
            showSettingsNotWritten(&window);
    }
}

std::string dosPromptBatch(const std::string &pgpExePath, const std::string &programDirectory)
{
    // For "C:\PGP\PGP.EXE" the directory is "C:\PGP" and the drive line "C:". Both lines are
    // needed, since cd in DOS doesn't change the current drive. The program directory must end in
    // a backslash, as the batch name is joined straight to it.
    const std::size_t slash = pgpExePath.rfind('\\');
    const std::string pgpDir = slash == std::string::npos ? pgpExePath : pgpExePath.substr(0, slash);
    return "@cd " + pgpDir + "\r\n@" + pgpExePath.substr(0, 2) +
           "\r\n@cls\r\n@echo Type \"exit\" to return to Vellora...\r\n@command.com\r\n@del " +
           programDirectory + "vellora.bat";
}

void dosPrompt()
{
    _GoHome();
    const std::string batch = dosPromptBatch(program().pgpExePath, program().programDirectory);
    // A batch file not written whole is not run, nor is one left from before.
    platform::AtomicFile file;
    if (dosfs::createReplacing("vellora.bat", file) && file.write(batch) && file.commit())
        platform::exec::winExec("vellora.bat", platform::exec::SwShowNormal);
}

void stayTuned(MainWindow &window)
{
    const std::string page = program().programDirectory + "page\\tuned.htm";
    if (platform::shell::shellExecute(page) < 32)
        dlg::messageBox(&window,
                        "Error, can't open the document. Possible cause :\n"
                        "- You don't have a Web browser correctly installed on your system.\n"
                        "- The file \"tuned.htm\" cannot be found.",
                        "Stay Tuned", dlg::Icon::Exclamation, dlg::Buttons::OK);
}

} // namespace pgptools
