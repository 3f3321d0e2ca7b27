// The main window's List commands: adding, dropping, removing, clearing, opening,
// selecting, and the Sets.
#include "MainWindow.h"

#include "Commands.h"
#include "ClientArea.h"
#include "DropDialog.h"
#include "FileDrivers.h"
#include "FileManagement.h"
#include "FileListBox.h"
#include "ListEntries.h"
#include "Program.h"
#include "Sets.h"
#include "Settings.h"

#include "vellkit.h"

#include "platform/dialogs/dialogs.h"
#include "platform/dosfs/dosfs.h"
#include "platform/feedback/feedback.h"
#include "platform/shell/shell.h"

#include <QString>

#include <unordered_set>

namespace {

using platform::dialogs::Buttons;
using platform::dialogs::Icon;
namespace dosfs = platform::dosfs;

// Captions and pattern lists alternate between the bars, and semicolons part the patterns inside
// one list, as in "Database" followed by "*.dbf; *.db". A new file type needs both halves, or the
// pairs after it no longer line up.
constexpr const char *kAddFilters =
    "All files (*.*)|*.*|PGP files (*.pgp)|*.pgp|Ascii, Text, Doc...|*.txt; *.doc|"
    "Word Processor|*.rtf; *.wp?; *.doc; *.sam; *.wri|Database|*.dbf; *.db|"
    "Spreadsheet|*.xl?; *.wk?|Graphic Format|*.gif; *.jpg; *.tif; *.pcx|"
    "Windows Bitmap|*.bmp; *.wmf|Multimedia Audio|*.wav; *.mid; *.mod|"
    "Multimedia Video|*.avi; *.mov; *.fl?|Compression Format|*.zip; *.lzh; *.arj; *.arc;|"
    "Executable Format|*.exe; *.dll; *.com|";
constexpr const char *kSetFilters = "Vellora Set files (*.set)|*.set|";

// One of the three attributes is enough to refuse the file. When the attributes cannot be read the
// answer is false, so a missing file is not refused here and is left to the callers' other tests.
bool refusedAttributes(const std::string &path)
{
    const auto attributes = dosfs::attributes(path);
    return attributes &&
           (*attributes & (dosfs::AttrReadOnly | dosfs::AttrHidden | dosfs::AttrSystem)) != 0;
}

std::string attributeMessage(const std::string &path)
{
    return "Can't add  \"" + path + "\"\nThis file has read only/system/hidden attribute.";
}

void info(QWidget *owner, const std::string &text, const char *caption = "Vellora")
{
    platform::dialogs::messageBox(owner, text, caption, Icon::Information, Buttons::OK);
}

// Only Yes counts as consent; any other way of leaving the box gives false, and the callers then
// leave the List as it is.
bool ask(QWidget *owner, const char *text)
{
    return platform::dialogs::messageBox(owner, text, "Confirmation", Icon::Question,
                                         Buttons::YesNo) == platform::dialogs::IdYes;
}

} // namespace

void MainWindow::listCommand(int id)
{
    switch (id) {
    case cmd::Add: addFiles(); break;
    case cmd::Remove: removeFiles(); break;
    case cmd::Clear: clearList(); break;
    case cmd::LoadSet: loadSet(); break;
    case cmd::SaveSet: saveSet(); break;
    case cmd::SelectAll: list_->setAllSelected(true); break;
    case cmd::UnselectAll: list_->setAllSelected(false); break;
    default: break;
    }
}

// Makes no test for duplicates, attributes or a file in use, so callers must have done that first,
// as dropFiles() does. A path that yields no entry is passed over without a message. The window is
// repainted as well as the client area because the count shown changes with the List.
void MainWindow::appendFile(const std::string &path)
{
    if (auto entry = nameToEntry(path)) {
        list_->appendEntry(*entry);
        update();
        client_->update();
    }
}

void MainWindow::addFiles()
{
    platform::dialogs::FileDialog dialog;
    dialog.title = "Add File(s)";
    dialog.filters = platform::dialogs::parseFilterList(kAddFilters);
    dialog.filterIndex = 1;
    dialog.flags = platform::dialogs::OfnHideReadOnly | platform::dialogs::OfnPathMustExist |
                   platform::dialogs::OfnFileMustExist;
    const auto chosen = platform::dialogs::getOpenFileName(this, dialog);
    if (!chosen || chosen->empty())
        return;
    // Only the first chosen name is taken. It goes through the same listPath() conversion as a
    // dropped file, so both ways in store paths of the same form.
    const std::string path = listPath(chosen->front());
    const auto entry = nameToEntry(path);
    if (!entry)
        return; // gone since it was chosen, or no room for its entry
    // Duplicates are found by comparing entries, not paths, which is why the entry is built before
    // this loop. Unlike a drop, a file that is already listed ends the command without a message.
    for (int i = 0; i < list_->count(); ++i)
        if (list_->entry(i) == *entry)
            return;
    // The attribute test comes before the exclusive open, so a file that would fail both gets one
    // message, the one about its attributes.
    if (refusedAttributes(path)) {
        platform::dialogs::messageBeep();
        info(nullptr, attributeMessage(path));
    } else if (!dosfs::canOpenExclusive(path)) {
        platform::dialogs::messageBeep();
        info(nullptr, "Can't add " + path + "\nThis file is used by another application.");
    } else {
        list_->appendEntry(*entry);
        update();
        client_->update();
    }
}

// Each path is tested by itself: a refused file is skipped and the rest of the drop goes on. The
// tests run from duplicate to attributes to file in use, and only a path that passes them all
// reaches takeDroppedFile().
void MainWindow::dropFiles(const std::vector<std::string> &dosPaths)
{
    // The paths of the List, gathered once per drop: a drop of many files onto a long
    // List must not turn every entry back into its path once per dropped file.
    std::unordered_set<std::string> listed;
    // Clears the set first because it is run again in the middle of a drop, when paths that have
    // left the List must not still count as listed.
    auto gather = [&] {
        listed.clear();
        for (int i = 0; i < list_->count(); ++i)
            listed.insert(entryToName(list_->entry(i)));
    };
    gather();
    for (const std::string &dropped : dosPaths) {
        const std::string path = listPath(dosfs::fullPath(dropped));
        // The List's buffers hold 255 characters: a longer path cannot be taken in.
        if (path.size() > 255)
            continue;
        // Must be set before takeDroppedFile(), whose Wipe case reads the path from here and not
        // from its own parameter.
        program().currentFile = path;
        // The set grows with the List, so a file named twice in one drop is also caught the second
        // time, once its first copy has been added.
        if (listed.count(path) != 0) {
            info(this, "\"" + path + "\" is already in the List.");
            continue;
        }
        if (refusedAttributes(path)) {
            platform::dialogs::messageBeep();
            info(this, attributeMessage(path));
            continue;
        }
        if (!dosfs::canOpenExclusive(path)) {
            platform::dialogs::messageBeep();
            info(this, "Can't add  \"" + path + "\"\nThis file is used by another application.");
            continue;
        }
        // The old count is also the index of an entry added at the end: with 5 entries before and
        // 6 after, the new one is entry 5.
        const int before = list_->count();
        takeDroppedFile(path);
        // Straight in, or "Just add file": one more entry at the end. Whatever else the
        // drop dialog may run changes the List in its own way: gather it again.
        if (list_->count() == before + 1)
            listed.insert(entryToName(list_->entry(before)));
        else if (list_->count() != before)
            gather();
    }
}

void MainWindow::takeDroppedFile(const std::string &path)
{
    // With the drop prompt off, the file goes straight into the List and no dialog is built.
    if (settings().values.dropPrompt == 0) {
        appendFile(path);
        return;
    }
    DropDialog dialog(path, this);
    const int id = dialog.run();
    // The dialog answers with a command id, so Encrypt, Decrypt and SignCheck can hand it on
    // unchanged.
    switch (id) {
    case cmd::Add:
        appendFile(path);
        break;
    case cmd::Encrypt:
    case cmd::Decrypt:
    case cmd::SignCheck:
        runFileCommand(*this, id, true);
        break;
    case cmd::Wipe:
        wipeDroppedFile(*this, program().currentFile);
        break;
    default:
        // Cancel adds nothing.
        break;
    }
}

// The positions fetched here decide only whether to go on and how the question is worded;
// removeSelected() works from the List's own selection. With nothing selected, the user is told so
// only if the List has entries.
void MainWindow::removeFiles()
{
    const std::vector<int> selected = list_->selectedPositions();
    if (selected.empty()) {
        if (list_->count() > 0)
            info(this, "There is no file(s) selected in the List !", "Remove File(s)");
        return;
    }
    // A prompt setting of 0 skips the question. One selected file asks about "this file", three
    // ask about "these files".
    if (settings().values.removePrompt != 0 &&
        !ask(this, selected.size() == 1 ? "Do you really want to remove this file ?"
                                        : "Do you really want to remove these files ?"))
        return;
    platform::feedback::setWaitCursor();
    list_->removeSelected();
    platform::feedback::restoreCursor();
    update();
    client_->update();
}

// The question is asked only when there is something to clear and the prompt setting is not 0. The
// repaint at the end is done in every case, even after a No.
void MainWindow::clearList()
{
    if (list_->count() > 0) {
        if (settings().values.clearPrompt == 0 ||
            ask(this, "Do you really want to clear the List ?"))
            list_->clearEntries();
    }
    update();
    client_->update();
}

void MainWindow::openEntry(int index)
{
    if (list_->count() == 0)
        return;
    // An index outside the List falls back to the first entry: with 3 entries, both -1 and 3 open
    // entry 0. This relies on the empty List having been turned away above, since entry 0 would
    // not exist there.
    if (index < 0 || index >= list_->count())
        index = 0;
    const std::string path = entryToName(list_->entry(index));
    if (platform::shell::shellExecute(path) < 32)
        platform::dialogs::messageBox(list_,
                                      "There is no application associated\nwith this file.",
                                      "Execution error", Icon::Exclamation, Buttons::OK);
}

void MainWindow::loadSet()
{
    _GoHome();
    platform::dialogs::FileDialog dialog;
    dialog.title = "Load a Set";
    dialog.filters = platform::dialogs::parseFilterList(kSetFilters);
    dialog.flags = platform::dialogs::OfnPathMustExist | platform::dialogs::OfnFileMustExist |
                   platform::dialogs::OfnHideReadOnly | platform::dialogs::OfnNoReadOnlyReturn;
    const auto chosen = platform::dialogs::getOpenFileName(this, dialog);
    if (!chosen || chosen->empty())
        return;
    const std::string path = chosen->front();
    // Drawing is held back while the entries are read in. It has to be switched on again on every
    // path, so nothing may return between here and the matching call below.
    list_->setRedraw(false);
    setStatusText(QStringLiteral("Loading in progress..."));
    // The result is kept and looked at only after the status line and drawing are restored, so a
    // failed load leaves the window in the same state as a good one before its message appears.
    const SetResult result = readSetFile(*list_, path, false);
    setStatusText(QStringLiteral("Ready."));
    list_->setRedraw(true);
    update();
    if (result == SetResult::Failed)
        platform::dialogs::messageBox(this,
                                      "The file \"" + path + "\" is not a Vellora Set file !",
                                      "Load a Set", Icon::Exclamation, Buttons::OK);
    else
        info(this, "Set loaded with success !", "Load a Set");
}

void MainWindow::saveSet()
{
    // An empty List ends the command before the dialog opens, so no empty Set is written from
    // here.
    if (list_->count() == 0)
        return;
    _GoHome();
    platform::dialogs::FileDialog dialog;
    dialog.title = "Save a Set";
    dialog.filters = platform::dialogs::parseFilterList(kSetFilters);
    // The overwrite prompt makes the dialog itself ask before an existing file is chosen, so no
    // further question is asked before writing.
    dialog.flags = platform::dialogs::OfnPathMustExist | platform::dialogs::OfnOverwritePrompt |
                   platform::dialogs::OfnHideReadOnly;
    const auto chosen = platform::dialogs::getSaveFileName(this, dialog);
    if (!chosen)
        return;
    setStatusText(QStringLiteral("Saving in progress..."));
    const bool saved = writeSetFile(*list_, *chosen, false);
    // Reset before the outcome is examined, so the status line no longer says that saving is in
    // progress while either message is open.
    setStatusText(QStringLiteral("Ready."));
    if (saved)
        info(this, "Set saved with success !", "Save a Set");
    else
        platform::dialogs::messageBox(this, "The file \"" + *chosen + "\" could not be written !",
                                      "Save a Set", Icon::Stop, Buttons::OK);
}
