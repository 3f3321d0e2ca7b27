// The installer's main window: maximised, teal, with the title bitmap; it leads the
// user through the pages and carries out the installation.
#pragma once

#include <QWidget>
#include <cstdint>
#include <string>

namespace install {

class InstallingPage;

class InstallWindow : public QWidget {
public:
    InstallWindow();
    // The whole installation; the exit status: 0 after Finish, 1 after an abort.
    int run();

protected:
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    int aborted();
    int fail(const std::string &text);
    int install(const std::string &dosDirectory);
    bool createGroup(InstallingPage &page, const std::string &dosDirectory, struct RemoveList &list);
    static uint64_t requiredBytes();
};

// Step 5: vellora.ini of an earlier installation goes, but its [Drives] section stays.
void resetSettings();

// PGPPATH and TZ set and pgp.exe in the PGP directory readable.
bool pgpInstalled();

} // namespace install
