/*
 * Moves, copies, deletes and wipes the highlighted files of the List, one path at a time. Each
 * command walks a ToolSelection, and removeCurrent is called only after the operation succeeded,
 * so a failed file keeps its entry. Move and Copy share transferFiles and differ only in their
 * Transfer record; both wipe commands share wipeOne, which shows the status, wipes and reports a
 * failure. wipeDroppedFile has no selection and leaves the List alone.
 */
#include "FileManagement.h"

#include "FileOperationDialog.h"
#include "MainWindow.h"
#include "Settings.h"
#include "ToolBoxes.h"
#include "ToolSelection.h"

#include "vellkit.h"

#include "platform/dosfs/dosfs.h"
#include "platform/feedback/feedback.h"

#include <array>

namespace {

using namespace tools;

// What sets one transfer command apart from the other. moveFiles and copyFiles fill it by
// position, so the order of the fields matters.
struct Transfer {
    const char *title;    // "Move"
    const char *label;    // "Move to :"
    const char *status;   // "Moving in progress..."
    const char *verb;     // "move"
    const char *caption;  // "Move File(s)"
    // Called with the source, the target and 0; a result of 0 is success, anything else a failure.
    int16_t (*operation)(const char *, const char *, int16_t);
    bool removesEntry;
};

void transferFiles(MainWindow &window, const Transfer &t)
{
    ToolSelection selection(window);
    selection.forEachAccepted({t.title, t.label, true, 253, FileOperationDialog::Template::Single},
                              [&](const std::string &path, const FileOperationDialog &dialog) {
        PathBuffer source = pathBuffer(path);
        PathBuffer target = pathBuffer(dialog.firstField());
        // A result other than 0 skips this file without a message here. The operation reads the
        // same target buffer afterwards, so a change made to it in this call would carry over,
        // while the source is passed on as the original path.
        if (_Synchronize(source.data(), target.data(), 1, t.title) != 0)
            return;
        window.setStatusText(QString::fromLatin1(t.status));
        const int16_t result = t.operation(path.c_str(), target.data(), 0);
        if (result == 0 && t.removesEntry)
            selection.removeCurrent();
        // Status and cursor are put back before the error box, which would otherwise wait under
        // "in progress".
        window.setStatusText(QStringLiteral("Ready."));
        platform::feedback::restoreCursor();
        if (result != 0)
            box(&window, cannot(t.verb, path), t.caption, Icon::Exclamation);
    });
}

// The message of a failed wipe; the words "Security compromised." warn that the
// plaintext may still be on disk.
std::string wipeError(int16_t result, const std::string &path)
{
    switch (result) {
    case 1: return "Fatal error : cannot open " + path + "\nWARNING : Security compromised.";
    case 2: return "Fatal error : failure to write " + path + "\nWARNING : Security compromised.";
    case 3: return "Fatal error : can't remove " + path + "\nWARNING : Security compromised.";
    case 4: return "Error : can't allocate memory !";
    default: return "Unknown error in : " + path;
    }
}

// Status, the wipe, "Ready."; a failure beeps and says why. True when wiped.
bool wipeOne(MainWindow &window, const std::string &path)
{
    std::array<char, 100> status{};
    _LoadStatus(status.data(), "Wiping", path.c_str(), 41);
    window.setStatusText(QString::fromLatin1(status.data()));
    const int16_t result = _WipeOut(path.c_str(), settings().values.wipeMethod);
    window.setStatusText(QStringLiteral("Ready."));
    platform::feedback::restoreCursor();
    if (result == 0)
        return true;
    platform::dialogs::messageBeep();
    box(&window, wipeError(result, path), "Wiping error", Icon::Stop);
    return false;
}

void wipingTerminated(MainWindow &window)
{
    box(&window, "Wiping terminated !", "Wiping", Icon::Information);
}

} // namespace

void moveFiles(MainWindow &window)
{
    transferFiles(window, {"Move", "Move to :", "Moving in progress...", "move", "Move File(s)", _Move, true});
}

void copyFiles(MainWindow &window)
{
    transferFiles(window, {"Copy", "Copy to :", "Copying in progress...", "copy", "Copy File(s)", _Copy, false});
}

void deleteFiles(MainWindow &window)
{
    ToolSelection selection(window);
    // No skips one file and Cancel ends the loop; files deleted before that stay deleted.
    while (std::optional<std::string> path = selection.next()) {
        const int answer = box(&window, "Are you sure you want to delete " + *path + " ?", "Confirmation",
                               Icon::Question, Buttons::YesNoCancel);
        if (answer == platform::dialogs::IdCancel)
            break;
        if (answer != platform::dialogs::IdYes)
            continue;
        if (platform::dosfs::removeFile(*path))
            selection.removeCurrent();
        else
            box(&window, cannot("delete", *path), "Delete File(s)", Icon::Exclamation);
    }
}

void wipeFiles(MainWindow &window)
{
    // With three files highlighted and wipePrompt on, processMode 0 asks once for all three. Any
    // other processMode asks for each file: Yes, then Cancel, wipes the first and leaves the other
    // two. With wipePrompt 0 nothing is asked.
    const bool oneByOne = settings().values.processMode != 0;
    const bool prompt = settings().values.wipePrompt != 0;
    ToolSelection selection(window);
    const int k = selection.highlighted();
    // Nothing highlighted, nothing to confirm: the question needs k above 0.
    if (!oneByOne && prompt && k > 0 &&
        box(&window, k == 1 ? "Wipe the highlighted file ?" : "Wipe all the highlighted files ?",
            "Confirmation", Icon::Question, Buttons::YesNo) != platform::dialogs::IdYes)
        return;
    int wiped = 0;
    while (std::optional<std::string> path = selection.next()) {
        if (oneByOne && prompt) {
            const int answer = box(&window, "Wipe " + *path + " ?", "Confirmation", Icon::Question,
                                   Buttons::YesNoCancel);
            if (answer == platform::dialogs::IdCancel)
                break;
            if (answer != platform::dialogs::IdYes)
                continue;
        }
        if (wipeOne(window, *path)) {
            selection.removeCurrent();
            ++wiped;
        }
    }
    // Said once for the whole run, also after a Cancel, provided at least one file was wiped;
    // wipeOne has already reported the failures.
    if (wiped > 0)
        wipingTerminated(window);
}

void wipeDroppedFile(MainWindow &window, const std::string &path)
{
    // A single file needs a single question, so only wipePrompt counts here and processMode plays
    // no part.
    if (settings().values.wipePrompt != 0 &&
        box(&window, "Wipe " + path + " ?", "Confirmation", Icon::Question, Buttons::YesNo) !=
            platform::dialogs::IdYes)
        return;
    if (wipeOne(window, path))
        wipingTerminated(window);
}
