// The commands of the PGP and Help menus: keyring backup and restore with the
// start-up reminder, the DOS prompt in the PGP directory, help and the news page.
#pragma once

#include <string>

class MainWindow;

namespace pgptools {

void updateRecipientList(MainWindow &window);
void backupKeyrings(MainWindow &window);
void restoreKeyrings(MainWindow &window);
// The reminder of a keyring backup older than 30 days (the last step of set-up).
void backupReminder(MainWindow &window);
void dosPrompt();
void stayTuned(MainWindow &window);

// The six lines of the DOS prompt's vellora.bat, CR LF between them.
std::string dosPromptBatch(const std::string &pgpExePath, const std::string &programDirectory);

} // namespace pgptools
