// The dialog class of Find Files: template FINDFILE_DIALOG in its search form, and
// template SELDRV_DIALOG in its drive-selection form (keyring backup and restore).
#pragma once

#include <QDialog>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace filescan {
class Scanner;
}
namespace Ui {
class FINDFILE_DIALOG;
class SELDRV_DIALOG;
}
class QComboBox;
class QPushButton;
class MainWindow;

class FindFileDialog : public QDialog {
    Q_OBJECT
public:
    // The search form, filling the List of `window`.
    explicit FindFileDialog(MainWindow *window);
    // The drive-selection form with its operation title ("Backup Keyrings...").
    FindFileDialog(QWidget *parent, const QString &title);
    ~FindFileDialog() override;

    int run();
    // The drive form: the chosen drive ("A:"), or nothing when not accepted.
    static std::optional<std::string> selectDrive(QWidget *parent, const QString &title);

    // The find options remembered for the life of the program.
    struct FindOptions {
        bool subfolders = true;
        bool allDrives = false;
    };
    static FindOptions &findOptions();

    // Where completed part by part with the selected drive: each part trimmed of
    // blanks around it, given the drive and a backslash, and one trailing backslash
    // removed ("c:" for a root). An empty Where is the drive's root.
    static std::vector<std::string> completeWhere(const std::string &where, char drive);

public slots:
    void reject() override;

private:
    void patternSearch();
    void temporarySearch();
    void storeOptions();
    char selectedDrive() const;
    // Runs a search with `button` turned into Stop; returns the scan's total.
    int runScan(QPushButton *button, const std::function<int(filescan::Scanner &)> &body);
    void finish(int total, const char *successFormat);

    std::unique_ptr<Ui::FINDFILE_DIALOG> find_;
    std::unique_ptr<Ui::SELDRV_DIALOG> drive_;
    MainWindow *window_ = nullptr;
    std::string chosenDrive_;
    bool accepted_ = false;
    bool scanning_ = false;
    bool stopRequested_ = false;
};
