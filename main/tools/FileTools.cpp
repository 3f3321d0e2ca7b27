#include "FileTools.h"

#include "FileOperationDialog.h"
#include "MainWindow.h"
#include "Program.h"
#include "ToolBoxes.h"
#include "ToolSelection.h"

#include "vellkit.h"

#include "platform/dosfs/dosfs.h"
#include "platform/feedback/feedback.h"

#include <algorithm>
#include <sys/stat.h>

namespace {

using namespace tools;
namespace dosfs = platform::dosfs;
using Outcome = FileOperationDialog::Outcome;
using Template = FileOperationDialog::Template;

void ready(MainWindow &window)
{
    window.setStatusText(QStringLiteral("Ready."));
}

// Two DOS paths naming one existing file.
bool sameFile(const std::string &a, const std::string &b)
{
    const auto na = dosfs::toNative(a), nb = dosfs::toNative(b);
    struct stat sa{}, sb{};
    return na && nb && ::stat(na->c_str(), &sa) == 0 && ::stat(nb->c_str(), &sb) == 0 &&
           sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

// The directory part of a DOS path, without its last backslash unless it is the root.
std::string directoryOf(const std::string &path)
{
    const std::size_t slash = path.rfind('\\');
    if (slash == std::string::npos)
        return {};
    return path.substr(0, slash == 2 ? 3 : slash);
}

// After _PcxStego: the entry leaves the List when it is done, and the outcome is said.
void stegoDone(MainWindow &window, ToolSelection &selection, int16_t result, const char *done,
               const char *failed, const char *caption)
{
    if (result == 0)
        selection.removeCurrent();
    ready(window);
    box(&window, result == 0 ? done : failed, caption, Icon::Information);
}

struct UuCommand {
    int16_t command;       // 0 encode, 1 decode
    const char *verb;      // "uuencode"
    const char *done;      // "encoded"
    const char *caption;   // "UUEncode File(s)"
};

void uuFiles(MainWindow &window, const UuCommand &c)
{
    ToolSelection selection(window);
    selection.keepList();
    while (std::optional<std::string> path = selection.next()) {
        const int answer = box(&window, "Are you sure you want to " + std::string(c.verb) + " " + *path + " ?",
                               "Confirmation", Icon::Question, Buttons::YesNoCancel);
        if (answer == platform::dialogs::IdCancel)
            break;
        if (answer != platform::dialogs::IdYes)
            continue;
        // The decoded file lands beside the encoded one.
        if (c.command == 1 && path->size() > 1 && path->at(1) == ':') {
            dosfs::setCurrentDrive(path->at(0));
            dosfs::changeDirectory(directoryOf(*path));
        }
        window.setStatusText(QStringLiteral("Working..."));
        const int16_t result = _UUCommand(c.command, path->c_str(), "", 0);
        ready(window);
        if (result != 0)
            continue;
        selection.removeCurrent();
        box(&window, "\"" + *path + "\" is now " + c.done + ".", c.caption, Icon::Information);
    }
}

} // namespace

void hideFiles(MainWindow &window)
{
    ToolSelection selection(window);
    selection.keepList();
    selection.forEachAccepted(
        {"Hide", "Original picture :", true, 253, Template::Double, "Picture to create :"},
        [&](const std::string &path, const FileOperationDialog &dialog) {
            window.setStatusText(QStringLiteral("Processing..."));
            const int16_t result = _PcxStego(72, dialog.firstField().c_str(), path.c_str(),
                                             dialog.secondField().c_str(), 1);
            stegoDone(window, selection, result, "Picture created successfully !",
                      "An error occured, your original files are restored.", "Hide File(s)");
        });
}

void revealFiles(MainWindow &window)
{
    ToolSelection selection(window);
    selection.keepList();
    selection.forEachAccepted({"Reveal", "Extract to :", true, 253, Template::Single},
                              [&](const std::string &path, const FileOperationDialog &dialog) {
        PathBuffer source = pathBuffer(path);
        PathBuffer target = pathBuffer(dialog.firstField());
        if (_Synchronize(source.data(), target.data(), 1, "Reveal") != 0)
            return;
        window.setStatusText(QStringLiteral("Processing..."));
        const int16_t result = _PcxStego(82, path.c_str(), nullptr, target.data(), 1);
        stegoDone(window, selection, result, "File revealed successfully !",
                  "An error occured, your original file is restored.", "Reveal File(s)");
    });
}

void uuEncodeFiles(MainWindow &window)
{
    uuFiles(window, {0, "uuencode", "encoded", "UUEncode File(s)"});
}

void uuDecodeFiles(MainWindow &window)
{
    uuFiles(window, {1, "uudecode", "decoded", "UUDecode File(s)"});
}

void splitFiles(MainWindow &window)
{
    ToolSelection selection(window);
    selection.forEachAccepted({"Split", "", true, 253, Template::SizeList},
                              [&](const std::string &path, const FileOperationDialog &dialog) {
        window.setStatusText(QStringLiteral("Split in progress..."));
        const int16_t result = _Split(path.c_str(), dialog.partSizeKB());
        ready(window);
        platform::feedback::restoreCursor();
        if (result != 0)
            box(&window, cannot("split", path), "Split File(s)", Icon::Exclamation);
    });
}

void glueFiles(MainWindow &window)
{
    static constexpr const char *kTitle = "Glue the highlighted files together";
    ToolSelection selection(window);
    FileOperationDialog dialog({kTitle, "Destination file"}, " ", &window);
    if (dialog.run() != Outcome::Accepted)
        return;
    selection.keepList();
    PathBuffer base = pathBuffer(program().programDirectory + "x");
    PathBuffer target = pathBuffer(dialog.firstField());
    const int16_t sync = _Synchronize(base.data(), target.data(), 1, kTitle);
    if (sync == 3)
        box(&window, "Invalid file name !", "Vellora", Icon::Stop);
    if (sync != 0)
        return;
    const std::string destination(target.data());
    // Gluing into a later source would overwrite it before it is read.
    const std::vector<std::string> sources = selection.highlightedPaths();
    if (std::any_of(sources.begin() + std::min<std::size_t>(1, sources.size()), sources.end(),
                    [&](const std::string &s) { return sameFile(s, destination); })) {
        box(&window, "Invalid file name !", "Vellora", Icon::Stop);
        return;
    }
    window.setStatusText(QStringLiteral("Glue in progress..."));
    bool first = true, glued = true;
    while (std::optional<std::string> path = selection.next()) {
        const int16_t result = first ? _Copy(path->c_str(), destination.c_str(), 0)
                                     : _Append(destination.c_str(), path->c_str());
        first = false;
        if (result != 0) {
            glued = false;
            ready(window);
            box(&window, cannot("glue", *path), "Glue Files", Icon::Exclamation);
            break;
        }
        selection.removeCurrent();
    }
    if (glued) {
        ready(window);
        box(&window, "All the files are glued.", "Glue Files", Icon::Information);
    }
}
