/*
 * Holds the List's selection for the length of one command. The constructor highlights everything
 * if nothing was, next and removeCurrent step through the entries, and the destructor reloads the
 * saved List or clears the highlight.
 */
#include "ToolSelection.h"

#include "ClientArea.h"
#include "FileListBox.h"
#include "ListEntries.h"
#include "MainWindow.h"
#include "Program.h"
#include "Sets.h"
#include "Settings.h"

#include "platform/dosfs/dosfs.h"

namespace {

constexpr std::string_view kListDump = "~fldump.tmp";
constexpr int kMaxTaken = 2048;

} // namespace

ToolSelection::ToolSelection(MainWindow &window) : window_(window), list_(*window.list())
{
    if (list_.selectedPositions().empty()) {
        // Stays 0 when the user made the selection, which the destructor then leaves alone.
        autoSelected_ = list_.count();
        list_.setAllSelected(true);
    }
}

ToolSelection::~ToolSelection()
{
    if (listKept_) {
        readSetFile(list_, kListDump, true);
    } else {
        // Entries may have left meanwhile: of 5 highlighted with 2 removed, 3 remain to clear.
        for (int i = 0; i < autoSelected_ && i < list_.count(); ++i)
            list_.item(i)->setSelected(false);
    }
    window_.update();
    window_.clientArea()->update();
}

QWidget *ToolSelection::owner() const
{
    return &window_;
}

int ToolSelection::highlighted() const
{
    return static_cast<int>(list_.selectedPositions().size());
}

std::vector<std::string> ToolSelection::highlightedPaths() const
{
    std::vector<std::string> paths;
    for (const int i : list_.selectedPositions())
        paths.push_back(entryToName(list_.entry(i)));
    return paths;
}

std::optional<std::string> ToolSelection::next()
{
    if (taken_ >= kMaxTaken)
        return std::nullopt;
    for (int i = cursor_; i < list_.count(); ++i) {
        if (list_.isEntrySelected(i)) {
            current_ = i;
            cursor_ = i + 1;
            ++taken_;
            return entryToName(list_.entry(i));
        }
    }
    current_ = -1;
    return std::nullopt;
}

void ToolSelection::removeCurrent()
{
    if (current_ < 0)
        return;
    list_.removeEntry(current_);
    // The following entry moves into the freed place: after entry 3 goes, the former 4 is the new
    // 3.
    cursor_ = current_;
    current_ = -1;
    window_.update();
    window_.clientArea()->update();
}

void ToolSelection::keepList()
{
    // Call this before the first removal. A repeated call must not overwrite the full copy with a
    // shortened List.
    if (settings().values.keepList == 0 || listKept_)
        return;
    listKept_ = writeSetFile(list_, kListDump, true);
    // A half-written copy must not replace the List afterwards.
    if (!listKept_)
        platform::dosfs::removeFile(program().programDirectory + std::string(kListDump));
}
