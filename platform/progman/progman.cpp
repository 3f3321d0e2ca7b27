/*
 * Carries out Program Manager command strings by writing and removing freedesktop menu files.
 * execute() cuts the string into bracketed commands, splits each into a name and arguments and
 * hands it to the matching method, stopping at the first that fails. CreateGroup makes its group
 * current and AddItem adds to the current group, so a CreateGroup has to come earlier in the same
 * conversation. The files written carry a marker naming their group, which DeleteGroup looks for
 * before it removes one.
 */
#include "platform/progman/progman.h"

#include "platform/base/paths.h"
#include "platform/base/replace.h"
#include "platform/base/text.h"
#include "platform/dosfs/dosfs.h"
#include "platform/progman/desktopentry.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace platform::progman {

namespace {

// Marks the files a group's commands wrote, so DeleteGroup removes those and no other.
constexpr std::string_view kGroupKey = "X-Progman-Group=";

// An empty result means the path has no native place, so callers test for it before they build on
// it.
std::string nativeOf(const std::string &path)
{
    if (!path.empty() && path.front() == '/')
        return path;
    auto native = dosfs::toNative(path);
    return native ? *native : std::string();
}

std::string extensionOf(const std::string &native)
{
    return text::toLower(fs::path(native).extension().string());
}

// The owner's execute bit decides, except that help and text files never count, whatever their
// mode; addItem then opens them with a viewer.
bool isProgram(const std::string &native)
{
    struct stat st {};
    return ::stat(native.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IXUSR)
           && extensionOf(native) != ".hlp" && extensionOf(native) != ".txt";
}

std::string readText(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

bool markedFor(const std::string &path, const std::string &group)
{
    // The line breaks on both sides make this a whole-line match: the mark of "Tools 2" does not
    // pass for "Tools". A file that cannot be read gives empty text and so no match.
    const std::string text = readText(path);
    return text.find("\n" + std::string(kGroupKey) + group + "\n") != std::string::npos;
}

std::string menuXml(const std::string &group)
{
    // addItem writes this same category into its entries; if the two differ, the submenu does not
    // pick them up.
    const std::string category = "X-" + group;
    return "<!DOCTYPE Menu PUBLIC \"-//freedesktop//DTD Menu 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/menu-spec/1.0/menu.dtd\">\n"
           "<!-- " + std::string(kGroupKey) + group + " -->\n"
           "<Menu>\n"
           "  <Name>Applications</Name>\n"
           "  <Menu>\n"
           "    <Name>" + group + "</Name>\n"
           "    <Directory>" + fileId(group) + ".directory</Directory>\n"
           "    <Include>\n"
           "      <Category>" + category + "</Category>\n"
           "    </Include>\n"
           "  </Menu>\n"
           "</Menu>\n";
}

// The arguments of "Command(a,b,c)"; commas separate, the last ')' closes.
bool splitCommand(std::string_view body, std::string &name, std::vector<std::string> &args)
{
    const auto open = body.find('(');
    if (open == std::string_view::npos) {
        name = std::string(text::trim(body));
        return !name.empty();
    }
    // Taking the last ')' lets arguments hold parentheses: AddItem(/a/b,Read (me)) gives "/a/b"
    // and "Read (me)". Anything but blanks after it is refused.
    const auto close = body.rfind(')');
    if (close == std::string_view::npos || close < open || !text::trim(body.substr(close + 1)).empty())
        return false;
    name = std::string(text::trim(body.substr(0, open)));
    std::string_view inner = body.substr(open + 1, close - open - 1);
    args.clear();
    while (true) {
        const auto comma = inner.find(',');
        // Without a comma, substr(0, npos) takes all that is left as the last argument. Empty
        // parentheses therefore give one empty argument, not none, which is why execute() also
        // tests args[0].
        args.emplace_back(text::trim(inner.substr(0, comma)));
        if (comma == std::string_view::npos)
            break;
        inner.remove_prefix(comma + 1);
    }
    return !name.empty();
}

} // namespace

GroupFiles groupFiles(std::string_view group)
{
    // Different names can share an id, as "Tools 5" and "tools-5" do, so a path alone does not
    // tell whose file it is; the marker inside does.
    const std::string id = fileId(group);
    return {configHome() + "/menus/applications-merged/" + id + ".menu",
            dataHome() + "/desktop-directories/" + id + ".directory",
            dataHome() + "/applications/" + id};
}

std::optional<Conversation> Conversation::connect()
{
    std::error_code ec;
    for (const std::string &dir : {configHome() + "/menus/applications-merged",
                                   dataHome() + "/desktop-directories", dataHome() + "/applications"}) {
        fs::create_directories(dir, ec);
        // This test decides, not the error code above: a directory that already existed will do,
        // but it must be writable.
        if (!fs::is_directory(dir, ec) || ::access(dir.c_str(), W_OK) != 0)
            return std::nullopt;
    }
    return Conversation();
}

bool Conversation::execute(std::string_view commands)
{
    std::string_view rest = commands;
    while (!(rest = text::trim(rest)).empty()) {
        if (rest.front() != '[')
            return false;
        // The first ']' ends the command, so no argument can hold one.
        const auto end = rest.find(']');
        if (end == std::string_view::npos)
            return false;
        std::string name;
        std::vector<std::string> args;
        if (!splitCommand(rest.substr(1, end - 1), name, args))
            return false;
        rest.remove_prefix(end + 1);
        // Stays false for an unknown name or a missing first argument, so those end the run just
        // as a failed command does.
        bool ok = false;
        if (text::equalNoCase(name, "CreateGroup") && !args.empty() && !args[0].empty())
            ok = createGroup(args[0]);
        else if (text::equalNoCase(name, "DeleteGroup") && !args.empty() && !args[0].empty())
            ok = deleteGroup(args[0]);
        else if (text::equalNoCase(name, "AddItem") && !args.empty())
            ok = addItem(args);
        if (!ok)
            return false;
    }
    return true;
}

bool Conversation::write(const std::string &path, const std::string &text)
{
    std::error_code ec;
    // The directory for a group's entries is made here, with its first item; connect() makes only
    // the parent.
    fs::create_directories(fs::path(path).parent_path(), ec);
    if (!replaceFile(path, text, 0644))
        return false;
    // Recorded only once the file is in place; a path written twice is listed twice.
    written_.push_back(path);
    return true;
}

bool Conversation::createGroup(const std::string &group)
{
    const GroupFiles files = groupFiles(group);
    group_ = group;
    const std::string directory = "[Desktop Entry]\n"
                                  "Type=Directory\n"
                                  "Name=" + stringValue(group) + "\n"
                                  + std::string(kGroupKey) + group + "\n";
    return write(files.menuFile, menuXml(group)) && write(files.directoryFile, directory);
}

bool Conversation::deleteGroup(const std::string &group)
{
    const GroupFiles files = groupFiles(group);
    std::error_code ec;
    if (fs::is_directory(files.entryDirectory, ec)) {
        for (const auto &e : fs::directory_iterator(files.entryDirectory, ec)) {
            const std::string path = e.path().string();
            // Extension and marker must both match. Entries of any other origin stay, and the
            // directory then stays with them.
            if (e.path().extension() == ".desktop" && markedFor(path, group))
                fs::remove(path, ec);
        }
        fs::remove(files.entryDirectory, ec); // only when empty
    }
    if (fs::exists(files.directoryFile, ec) && markedFor(files.directoryFile, group))
        fs::remove(files.directoryFile, ec);
    if (fs::exists(files.menuFile, ec) && readText(files.menuFile).find(std::string(kGroupKey) + group + " ")
                                              != std::string::npos)
        fs::remove(files.menuFile, ec);
    // With no current group, a later AddItem fails until CreateGroup names one again.
    if (text::equalNoCase(group_, group))
        group_.clear();
    // Windows answers a missing group as done too.
    return true;
}

// AddItem(CmdLine[,Name[,IconPath[,IconIndex]]])
bool Conversation::addItem(const std::vector<std::string> &args)
{
    if (group_.empty())
        return false;
    const std::string target = nativeOf(args[0]);
    if (target.empty())
        return false;
    // Without a name the file's stem serves: "/opt/app/tool.exe" gives "tool".
    const std::string name = args.size() > 1 && !args[1].empty() ? args[1] : fs::path(target).stem().string();

    std::vector<std::string> argv;
    const std::string dir = fs::path(target).parent_path().string();
    if (isProgram(target)) {
        argv = {target};
    } else if (extensionOf(target) == ".hlp") {
        // A viewer beside the help file is preferred; otherwise the bare name leaves the search to
        // the launcher's PATH.
        const std::string viewer = dir + "/winhelp";
        argv = {::access(viewer.c_str(), X_OK) == 0 ? viewer : std::string("winhelp"), target};
    } else {
        argv = {"xdg-open", target};
    }

    // Icon N of a module is ICON<N>.png beside it; a program's own icon is ICON0.png.
    std::string icon;
    if (args.size() > 2 && !args[2].empty()) {
        const std::string module = nativeOf(args[2]);
        const std::string index = args.size() > 3 && !args[3].empty() ? args[3] : "0";
        if (!module.empty())
            icon = fs::path(module).parent_path().string() + "/ICON" + index + ".png";
    } else {
        icon = dir + "/ICON0.png";
    }
    // A missing icon is no failure: the entry is written without an Icon line.
    std::error_code ec;
    if (!icon.empty() && !fs::exists(icon, ec))
        icon.clear();

    std::string entry = "[Desktop Entry]\n"
                        "Type=Application\n"
                        "Name=" + stringValue(name) + "\n"
                        "Exec=" + execValue(argv) + "\n";
    if (!icon.empty())
        entry += "Icon=" + stringValue(icon) + "\n";
    // The marker needs its own line with a closing line break, or markedFor() will not find it and
    // deleteGroup() will leave the entry behind.
    entry += "Terminal=false\n"
             "Categories=X-" + group_ + ";\n"
             + std::string(kGroupKey) + group_ + "\n";
    // Item "Read Me" in group "Tools" becomes tools/tools-read-me.desktop. Adding an item whose
    // name gives the same id replaces the earlier entry.
    return write(groupFiles(group_).entryDirectory + "/" + fileId(group_) + "-" + fileId(name) + ".desktop", entry);
}

} // namespace platform::progman
