/*
 * Runs a modal dialog that edits six dictionary on/off flags and adds, looks up or deletes single
 * words in one chosen dictionary file. The flags live in settings().values.dictionaries: showFlags
 * copies them into the check boxes, and takeFlags copies them back on Save and on Close but not on
 * cancel. Each word button goes through wordCommand, which takes the word, searches the selected
 * file and then acts on the result. The check boxes, file names and combo entries share one index
 * order, so the three lists must change together.
 */
#include "DictMngrDialog.h"

#include "History.h"
#include "Settings.h"
#include "ToolBoxes.h"
#include "ui_DICTMNGR_DIALOG.h"

#include "vellkit.h"

#include "platform/base/fd.h"
#include "platform/dialogs/dialogs.h"
#include "platform/dosfs/dosfs.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include <fcntl.h>
#include <unistd.h>

namespace dlg = platform::dialogs;

namespace {

constexpr int kClose = 127;
constexpr std::string_view kWordsSection = "Words";
constexpr int kMaxWord = 253;
constexpr const char *kNames[6] = {"Computer", "Literature", "Miscellaneous", "Names", "Personal", "Places"};

} // namespace

const std::array<const char *, 6> &DictMngrDialog::files()
{
    static const std::array<const char *, 6> kFiles = {"computer.dct", "literate.dct", "misc.dct",
                                                       "names.dct", "personal.dct", "places.dct"};
    return kFiles;
}

DictMngrDialog::DictMngrDialog(QWidget *parent)
    : QDialog(parent), ui_(std::make_unique<Ui::DICTMNGR_DIALOG>())
{
    ui_->setupUi(this);
    tools::finishDialog(*this);
    boxes_ = {ui_->dictComputer, ui_->dictLiterature, ui_->dictMiscellaneous,
              ui_->dictNames, ui_->dictPersonal, ui_->dictPlaces};
    ui_->wordBox->lineEdit()->setMaxLength(kMaxWord);
    // Typed text must not enter the drop-down by itself; only the history functions fill it, after
    // takeWord has accepted the word.
    ui_->wordBox->setInsertPolicy(QComboBox::NoInsert);

    // Previous drops unsaved ticks by reloading the settings; Default ticks the boxes alone, so
    // the settings stay as they were until takeFlags runs.
    connect(ui_->previousButton, &QPushButton::clicked, this, &DictMngrDialog::showFlags);
    connect(ui_->defaultButton, &QPushButton::clicked, this, [this] {
        for (QCheckBox *box : boxes_)
            box->setChecked(true);
    });
    connect(ui_->saveButton, &QPushButton::clicked, this, &DictMngrDialog::save);
    connect(ui_->addButton, &QPushButton::clicked, this, [this] { wordCommand(WordCommand::Add); });
    connect(ui_->searchButton, &QPushButton::clicked, this, [this] { wordCommand(WordCommand::Search); });
    connect(ui_->deleteButton, &QPushButton::clicked, this, [this] { wordCommand(WordCommand::Delete); });
    // Close keeps the ticks in the settings in memory but, unlike Save, does not call
    // saveDictionarySettings.
    connect(ui_->closeButton, &QPushButton::clicked, this, [this] {
        takeFlags();
        done(kClose);
    });

    showFlags();
    for (const char *name : kNames)
        ui_->dictionaryList->addItem(QString::fromLatin1(name));
    ui_->dictionaryList->setCurrentIndex(0);
    history::fill(*ui_->wordBox, kWordsSection);
}

DictMngrDialog::~DictMngrDialog() = default;

int DictMngrDialog::run()
{
    return dlg::execDialog(*this, "DICTMNGR_DIALOG");
}

// Qt sends Escape and the window's close button here too. The ticks are not taken over, and the
// result is IdCancel instead of Qt's own Rejected.
void DictMngrDialog::reject()
{
    done(dlg::IdCancel);
}

void DictMngrDialog::showFlags()
{
    // Only the value 1 counts as on: a stored 2 shows as unticked, and takeFlags would then turn
    // it into 0.
    for (std::size_t i = 0; i < boxes_.size(); ++i)
        boxes_[i]->setChecked(settings().values.dictionaries[i] == 1);
}

void DictMngrDialog::takeFlags()
{
    for (std::size_t i = 0; i < boxes_.size(); ++i)
        settings().values.dictionaries[i] = boxes_[i]->isChecked() ? 1 : 0;
}

void DictMngrDialog::save()
{
    // The ticks must reach the settings before they are saved. The snapshot is renewed only when
    // saving succeeded, while the flush runs either way.
    takeFlags();
    if (saveDictionarySettings())
        takeSettingsSnapshot(SnapshotPart::Dictionaries);
    else
        showSettingsNotWritten(this);
    flushSettings();
}

std::optional<std::string> DictMngrDialog::takeWord(WordCommand command)
{
    const std::string word = ui_->wordBox->currentText().toStdString();
    _GoHome();
    if (!word.empty() && word.front() == '#') {
        tools::warning(this,
                       "Words beginning with a '#' are considered as comments\nin the dictionaries.\n\n"
                       "Please use something else...",
                       "Dictionary Manager");
        return std::nullopt;
    }
    if (word.empty()) {
        // Indexed by the value of WordCommand (Add 0, Search 1, Delete 2), so the texts must keep
        // the order of that enum.
        static constexpr const char *kEmpty[] = {"Please enter the word you want to add.",
                                                 "Please enter the word you want to search.",
                                                 "Please enter the word you want to delete."};
        tools::warning(this, kEmpty[static_cast<int>(command)], "Dictionary Manager");
        return std::nullopt;
    }
    // Recorded only now, so that refused input never enters the history.
    history::record(*ui_->wordBox, kWordsSection, word);
    return word;
}

void DictMngrDialog::wordCommand(WordCommand command)
{
    const std::optional<std::string> typed = takeWord(command);
    if (!typed)
        return;
    // currentIndex() is -1 when nothing is selected; max() turns that into 0, the first
    // dictionary.
    const char *file = files()[static_cast<std::size_t>(std::max(0, ui_->dictionaryList->currentIndex()))];
    // _SearchWord lower-cases the word in its buffer.
    char word[256] = {};
    // copy() writes no terminator: the zeroed buffer supplies it, and at most 255 bytes are taken.
    typed->copy(word, sizeof word - 1);
    // The search comes first for each command, since Add needs the word absent and Delete needs it
    // present. Both then use the buffer as the search left it, so "Paris" is added as "paris".
    const bool found = _SearchWord(word, file) == 1;
    switch (command) {
    case WordCommand::Add:
        if (found)
            tools::warning(this, "This word already exists in this dictionary !", "Add a Word");
        else
            addWord(word, file);
        break;
    case WordCommand::Search:
        tools::information(this, found ? "This word exists in this dictionary."
                                       : "This word doesn't exist in this dictionary.",
                           "Search for a Word");
        break;
    case WordCommand::Delete:
        if (found)
            _DeleteWord(word, file);
        else
            tools::warning(this, "Can't find this word in the dictionary !", "Delete a Word");
        break;
    }
}

void DictMngrDialog::addWord(std::string word, const char *file)
{
    const auto native = platform::dosfs::toNative(file);
    // Without O_CREAT a missing dictionary is an error, not a new file. Read access is needed for
    // the look at the last byte below.
    platform::UniqueFd fd(native ? ::open(native->c_str(), O_RDWR | O_CLOEXEC) : -1);
    // The DOS read-only attribute refuses the file even when open() succeeded; attributes that
    // can't be read count as not read-only.
    if (!fd || platform::dosfs::attributes(file).value_or(0) & platform::dosfs::AttrReadOnly) {
        dlg::messageBox(this, std::string("Error : can't open \"") + file + "\" !", "Error", dlg::Icon::Stop,
                        dlg::Buttons::OK);
        return;
    }
    if (dlg::messageBox(this, "Are you sure you want to add this word ?", "Add a Word", dlg::Icon::Question,
                        dlg::Buttons::YesNo) != dlg::IdYes)
        return;
    // Gives the length to return to on failure and also leaves the file offset at the end, where
    // the write must start; pread() does not move it.
    const off_t length = ::lseek(fd.get(), 0, SEEK_END);
    std::string tail;
    // A last line without its line end would swallow the new word.
    char last = '\n';
    // For a file holding just "cat" this reads byte 2, a 't', so adding "dog" writes
    // "\r\ndog\r\n". An empty file needs no leading line end; an unreadable byte is treated as an
    // unfinished line.
    if (length > 0 && ::pread(fd.get(), &last, 1, length - 1) != 1)
        last = '\0';
    if (last != '\n')
        tail = "\r\n";
    tail += word + "\r\n";
    // Tested from left to right: nothing is written without a valid length, and success is
    // reported only once fsync() has succeeded.
    if (length < 0 || !platform::writeAll(fd.get(), tail) || ::fsync(fd.get()) != 0) {
        // Never half a word in the dictionary: back to what it was.
        if (length >= 0 && ::ftruncate(fd.get(), length) == 0)
            ::fsync(fd.get());
        dlg::messageBox(this, std::string("Error : can't write \"") + file + "\" !", "Error", dlg::Icon::Stop,
                        dlg::Buttons::OK);
        return;
    }
    tools::information(this, "Word added with success.", "Add a Word");
}
