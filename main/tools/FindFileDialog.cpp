#include "FindFileDialog.h"

#include "FileListBox.h"
#include "FileScan.h"
#include "History.h"
#include "MainWindow.h"
#include "ClientArea.h"
#include "ToolBoxes.h"
#include "ui_FINDFILE_DIALOG.h"
#include "ui_SELDRV_DIALOG.h"

#include "vellkit.h"

#include "platform/base/paths.h"
#include "platform/base/text.h"
#include "platform/dialogs/dialogs.h"
#include "platform/dosfs/dosfs.h"
#include "platform/feedback/feedback.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include <cctype>

namespace dlg = platform::dialogs;

namespace {

constexpr int kOk = 141, kClose = 127;
constexpr const char *kCaption = "Find File(s)";
constexpr std::string_view kWhatSection = "What";
constexpr std::string_view kWhereSection = "Where";
constexpr int kMaxText = 253;
constexpr int kListLimit = 1000000;

std::string trim(std::string_view s)
{
    const std::size_t begin = s.find_first_not_of(" \t");
    if (begin == std::string_view::npos)
        return {};
    const std::size_t end = s.find_last_not_of(" \t");
    return std::string(s.substr(begin, end - begin + 1));
}

// Fills `list` with the drives of `kind` (_FindDrives), each the letter and a colon and
// the label where _GetLabel gives one; selects `select`'s item, or the first.
void fillDrives(QComboBox &list, int16_t kind, char select = 0)
{
    char drives[27] = {};
    _FindDrives(drives, kind);
    for (const char *d = drives; *d; ++d) {
        std::string item{*d, ':'};
        char label[256] = {};
        if (_GetLabel(*d, label))
            item += std::string(" ") + label;
        list.addItem(QString::fromStdString(item));
        if (*d == select)
            list.setCurrentIndex(list.count() - 1);
    }
    if (!select && list.count() > 0)
        list.setCurrentIndex(0);
}

} // namespace

FindFileDialog::FindOptions &FindFileDialog::findOptions()
{
    static FindOptions options;
    return options;
}

std::vector<std::string> FindFileDialog::completeWhere(const std::string &where, char drive)
{
    const char letter = static_cast<char>(std::tolower(static_cast<unsigned char>(drive)));
    std::vector<std::string> parts;
    std::size_t pos = 0;
    do {
        std::size_t end = where.find(';', pos);
        if (end == std::string::npos)
            end = where.size();
        std::string part = trim(std::string_view(where).substr(pos, end - pos));
        pos = end + 1;
        if (part.empty() && !(where.empty() && parts.empty()))
            continue;
        if (part.size() < 2 || part[1] != ':')
            part = std::string{letter, ':'} + (part.empty() || part[0] != '\\' ? "\\" : "") + part;
        if (part.size() < 3 || part[2] != '\\')
            part.insert(2, 1, '\\');
        if (part.back() == '\\')
            part.pop_back();
        parts.push_back(part);
    } while (pos <= where.size());
    return parts;
}

FindFileDialog::FindFileDialog(MainWindow *window)
    : QDialog(window), find_(std::make_unique<Ui::FINDFILE_DIALOG>()), window_(window)
{
    find_->setupUi(this);
    tools::finishDialog(*this);
    find_->whatBox->lineEdit()->setMaxLength(kMaxText);
    find_->whereBox->lineEdit()->setMaxLength(kMaxText);
    find_->whatBox->setInsertPolicy(QComboBox::NoInsert);
    find_->whereBox->setInsertPolicy(QComboBox::NoInsert);

    // 1, 2. Every drive in letter order, the current one selected.
    fillDrives(*find_->driveList, 0, platform::dosfs::currentDrive());
    // 3, 4.
    history::fill(*find_->whatBox, kWhatSection);
    history::fill(*find_->whereBox, kWhereSection);
    find_->subfolders->setChecked(findOptions().subfolders);
    find_->allDrives->setChecked(findOptions().allDrives);

    connect(find_->searchButton, &QPushButton::clicked, this, [this] {
        if (scanning_)
            stopRequested_ = true;
        else
            patternSearch();
    });
    connect(find_->tempSearchButton, &QPushButton::clicked, this, [this] {
        if (scanning_)
            stopRequested_ = true;
        else
            temporarySearch();
    });
    connect(find_->closeButton, &QPushButton::clicked, this, [this] {
        storeOptions();
        done(kClose);
    });
}

FindFileDialog::FindFileDialog(QWidget *parent, const QString &title)
    : QDialog(parent), drive_(std::make_unique<Ui::SELDRV_DIALOG>())
{
    drive_->setupUi(this);
    tools::finishDialog(*this);
    setWindowTitle(title);
    fillDrives(*drive_->driveList, 2);
    drive_->okButton->setDefault(true);
    connect(drive_->okButton, &QPushButton::clicked, this, [this] {
        chosenDrive_ = drive_->driveList->currentText().left(2).toStdString();
        accepted_ = true;
        done(kOk);
    });
    connect(drive_->cancelButton, &QPushButton::clicked, this, [this] { done(kClose); });
}

FindFileDialog::~FindFileDialog() = default;

int FindFileDialog::run()
{
    return dlg::execDialog(*this, drive_ ? "SELDRV_DIALOG" : "FINDFILE_DIALOG");
}

std::optional<std::string> FindFileDialog::selectDrive(QWidget *parent, const QString &title)
{
    FindFileDialog dialog(parent, title);
    dialog.run();
    if (!dialog.accepted_)
        return std::nullopt;
    return dialog.chosenDrive_;
}

void FindFileDialog::reject()
{
    // Escape or the close box stop a running search; the dialog stays.
    if (scanning_) {
        stopRequested_ = true;
        return;
    }
    done(dlg::IdCancel);
}

void FindFileDialog::storeOptions()
{
    findOptions().subfolders = find_->subfolders->isChecked();
    findOptions().allDrives = find_->allDrives->isChecked();
}

char FindFileDialog::selectedDrive() const
{
    const QString item = find_->driveList->currentText();
    return item.isEmpty() ? platform::dosfs::currentDrive() : item.at(0).toLatin1();
}

int FindFileDialog::runScan(QPushButton *button, const std::function<int(filescan::Scanner &)> &body)
{
    FileListBox *list = window_->list();
    list->clearEntries();
    const QString label = button->text();
    std::vector<QWidget *> disabled;
    for (QWidget *w : findChildren<QWidget *>()) {
        if (w != button && w->isEnabled() && (qobject_cast<QAbstractButton *>(w) || qobject_cast<QComboBox *>(w))) {
            w->setEnabled(false);
            disabled.push_back(w);
        }
    }
    button->setText(QStringLiteral("&Stop"));
    scanning_ = true;
    stopRequested_ = false;

    filescan::Scanner scanner(
        [this, list](QStringList &entries) {
            const int room = kListLimit - list->count();
            const bool fits = entries.size() <= room;
            if (!fits)
                entries.resize(std::max(0, room));
            list->appendEntries(entries);
            // The count zone shows the running count.
            window_->clientArea()->update();
            return fits;
        },
        [this] {
            platform::feedback::yield();
            return !stopRequested_;
        });
    const int total = body(scanner);

    scanning_ = false;
    button->setText(label);
    for (QWidget *w : disabled)
        w->setEnabled(true);
    return total;
}

void FindFileDialog::finish(int total, const char *successFormat)
{
    if (total == filescan::kListFull) {
        tools::warning(this, "The file list is full !!", "Attention");
    } else if (total == 0) {
        tools::warning(this, "No file found !", kCaption);
    } else {
        char text[128];
        std::snprintf(text, sizeof text, successFormat, total);
        tools::information(this, text, kCaption);
    }
}

void FindFileDialog::patternSearch()
{
    FileListBox *list = window_->list();
    list->setRedraw(false);
    std::string what = find_->whatBox->currentText().toStdString();
    std::string where = find_->whereBox->currentText().toStdString();
    const char drive = selectedDrive();
    storeOptions();
    if (what.empty()) {
        tools::warning(this, "Please enter the pattern you want to use.\n(Ex : *.doc; *.txt)", kCaption);
    } else {
        if (const std::size_t slash = what.rfind('\\'); slash != std::string::npos) {
            where = what.substr(0, slash);
            what = what.substr(slash + 1);
            find_->whatBox->setEditText(QString::fromStdString(what));
            find_->whereBox->setEditText(QString::fromStdString(where));
        }
        history::record(*find_->whatBox, kWhatSection, what);
        if (!where.empty())
            history::record(*find_->whereBox, kWhereSection, where);
        const std::vector<std::string> dirs = completeWhere(where, drive);
        window_->setStatusText(QStringLiteral("Search in progress..."));
        const bool recurse = find_->subfolders->isChecked();
        const int total = runScan(find_->searchButton, [&](filescan::Scanner &scanner) {
            scanner.listEachFileOnce(dirs.size() > 1);
            int sum = 0;
            for (const std::string &dir : dirs) {
                const int n = scanner.scan(dir, what, recurse, false);
                if (n == filescan::kListFull)
                    return filescan::kListFull;
                sum += n;
                if (scanner.stopped())
                    break;
            }
            return sum;
        });
        window_->setStatusText(QStringLiteral("Ready."));
        finish(total, "Search Terminated. %d file(s) found.");
    }
    list->setRedraw(true);
    window_->update();
}

void FindFileDialog::temporarySearch()
{
    FileListBox *list = window_->list();
    list->setRedraw(false);
    window_->setStatusText(QStringLiteral("Search in progress..."));
    storeOptions();
    std::string letters;
    if (find_->allDrives->isChecked()) {
        char drives[27] = {};
        _FindDrives(drives, 1);
        letters = drives;
    } else {
        letters = std::string(1, selectedDrive());
    }
    const int total = runScan(find_->tempSearchButton, [&](filescan::Scanner &scanner) {
        scanner.listEachFileOnce(true);
        int sum = 0;
        for (const char letter : letters) {
            std::vector<std::string> others;
            for (const char other : letters)
                if (other != letter)
                    if (const auto *d = platform::dosfs::findDrive(other))
                        others.push_back(d->root);
            scanner.leaveRootsTo(others);
            const int n = scanner.scan(std::string{letter, ':'}, filescan::kJunkPatterns, true, true);
            if (n == filescan::kListFull)
                return filescan::kListFull;
            sum += n;
            if (scanner.stopped())
                return sum;
        }
        scanner.leaveRootsTo({});
        // TEMP, when it lies on the first drive searched (its letter in either case).
        std::string temp = platform::dosfs::dosPathFromEnv(platform::getEnv("TEMP"));
        if (!temp.empty() && !letters.empty() &&
            std::toupper(static_cast<unsigned char>(temp[0])) == letters[0]) {
            if (temp.back() == '\\')
                temp.pop_back();
            const int n = scanner.scan(completeWhere(temp, letters[0]).front(), "*.*", true, false);
            if (n == filescan::kListFull)
                return filescan::kListFull;
            sum += n;
        }
        return sum;
    });
    window_->setStatusText(QStringLiteral("Ready."));
    list->setRedraw(true);
    finish(total, "Search terminated. %d file(s) found.");
    window_->update();
}
