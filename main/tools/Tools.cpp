/*
 * Binds closures to the main window: two hooks, for the settings dialog and the start-up reminder,
 * and a handler for each command. A dialog is built when its command runs and destroyed when run()
 * returns.
 */
#include "Tools.h"

#include "AboutDialog.h"
#include "Commands.h"
#include "DictMngrDialog.h"
#include "FindFileDialog.h"
#include "MainWindow.h"
#include "PgpTools.h"
#include "SettingsDialog.h"

#include "platform/help/help.h"

void installTools(MainWindow &window)
{
    // The closures outlive this call, so they hold the window's address by value; the window has
    // to exist for as long as one of them can be called.
    MainWindow *w = &window;
    w->settingsDialog = [w] { SettingsDialog(w).run(); };
    w->startupReminder = [w] { pgptools::backupReminder(*w); };
    w->setCommandHandler(cmd::DictionaryManager, [w] { DictMngrDialog(w).run(); });
    w->setCommandHandler(cmd::Find, [w] { FindFileDialog(w).run(); });
    w->setCommandHandler(cmd::UpdateRecipients, [w] { pgptools::updateRecipientList(*w); });
    w->setCommandHandler(cmd::BackupKeyrings, [w] { pgptools::backupKeyrings(*w); });
    w->setCommandHandler(cmd::RestoreKeyrings, [w] { pgptools::restoreKeyrings(*w); });
    w->setCommandHandler(cmd::DosPrompt, [] { pgptools::dosPrompt(); });
    w->setCommandHandler(cmd::StayTuned, [w] { pgptools::stayTuned(*w); });
    w->setCommandHandler(cmd::About, [w] { AboutDialog(w).run(); });

    using platform::help::winHelp;
    struct Context { int command; unsigned long context; };
    // Each closure copies its own c, as the loop variable is gone when the command runs:
    // AutomationGuide opens context 300, TroubleShooting 301.
    for (const Context c : {Context{cmd::AutomationGuide, 300}, Context{cmd::TroubleShooting, 301},
                            Context{cmd::StartupGuide, 302}})
        w->setCommandHandler(c.command, [c] { winHelp("VELLORA.HLP", platform::help::HelpContext, c.context); });
    w->setCommandHandler(cmd::HelpOnHelp, [] { winHelp("WINHELP.HLP", platform::help::HelpHelpOnHelp, 0); });
}
