// remove: takes out what the installer wrote, as listed in remove.lst beside it.
#include "RemoveList.h"

#include "platform/base/paths.h"
#include "platform/dialogs/dialogs.h"
#include "platform/dosfs/dosfs.h"
#include "platform/progman/progman.h"

#include <QApplication>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace dlg = platform::dialogs;
namespace fs = std::filesystem;

namespace {

constexpr const char *kCaption = "Remove Vellora 1.4d";

// Reads the whole file into memory. One that can't be opened gives a marker text, so that it does
// not compare equal to an empty file.
std::string contents(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    return in ? std::string(std::istreambuf_iterator<char>(in), {}) : std::string("\x01missing");
}

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const std::string dir = platform::programDirectoryNative();
    install::RemoveList list;
    // Without the list nothing is known about what was installed, so the program ends before it
    // deletes anything.
    if (!list.load(dir)) {
        dlg::messageBox(nullptr, "Error : can't open remove.lst", kCaption, dlg::Icon::Information, dlg::Buttons::OK);
        return 1;
    }
    // Shows the native path when there is no DOS form of it.
    const std::string shown = platform::dosfs::toDos(dir).value_or(dir);
    const std::string question = "Remove Vellora 1.4d from " + shown
                                 + "?\n\nYour keyrings, settings and own files are kept.";
    if (dlg::messageBox(nullptr, question, kCaption, dlg::Icon::Question, dlg::Buttons::YesNo) != dlg::IdYes)
        return 1;

    // The pgp.exe comparison has to come before the file loop, which may delete the installed copy
    // it compares with.
    std::error_code ec;
    // The pgp.exe placed in the PGP directory goes only while it is still ours.
    if (!list.placedPgp.empty() && fs::path(list.placedPgp).filename() == "pgp.exe"
        && contents(list.placedPgp) == contents(dir + "/pgp.exe"))
        fs::remove(list.placedPgp, ec);
    if (!list.menuFiles.empty())
        if (auto dde = platform::progman::Conversation::connect())
            dde->execute("[DeleteGroup(Vellora)]");
    std::vector<fs::path> dirs;
    for (const std::string &f : list.files) {
        const fs::path path = fs::path(dir) / f;
        // symlink_status looks at the link itself, so a link is removed and not what it points to.
        // Directories are passed over here.
        if (fs::is_regular_file(fs::symlink_status(path, ec)) || fs::is_symlink(fs::symlink_status(path, ec)))
            fs::remove(path, ec);
        // Collects every directory between the file and dir, deepest first. Repeats are needed:
        // "a/b/x" and "a/c/y" give a/b, a, a/c, a, and only the second a finds the directory
        // empty.
        for (fs::path parent = path.parent_path(); parent != fs::path(dir) && !parent.empty();
             parent = parent.parent_path())
            dirs.push_back(parent);
    }
    // The directories go when nothing else is left in them.
    for (const fs::path &d : dirs)
        fs::remove(d, ec);
    // fs::remove deletes a directory only when it is empty, so one that still holds the user's own
    // files stays, and the error is ignored.
    fs::remove(dir, ec);
    dlg::messageBox(nullptr, "Vellora 1.4d has been removed.", kCaption, dlg::Icon::Information, dlg::Buttons::OK);
    return 0;
}
