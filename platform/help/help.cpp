// WinHelp on this desktop: the help viewer `winhelp` shows an HTML help document,
// scrolled to the anchor of the asked-for context.
#include "platform/help/help.h"

#include "platform/base/paths.h"
#include "platform/dosfs/dosfs.h"
#include "platform/exec/exec.h"

#include <cctype>
#include <dirent.h>
#include <strings.h>
#include <unistd.h>

namespace platform::help {

namespace {

// A bare name is looked for in the program directory, without regard to case
// (the installer writes "vellora.hlp", callers ask for "VELLORA.HLP").
std::string inProgramDirectory(std::string_view name)
{
    std::string dir = platform::programDirectoryNative();
    std::string exact = dir + "/" + std::string(name);
    if (::access(exact.c_str(), F_OK) == 0)
        return exact;
    if (DIR *d = ::opendir(dir.c_str())) {
        std::string found;
        while (dirent *e = ::readdir(d)) {
            if (::strcasecmp(e->d_name, std::string(name).c_str()) == 0) {
                found = dir + "/" + e->d_name;
                break;
            }
        }
        ::closedir(d);
        if (!found.empty())
            return found;
    }
    return exact;
}

std::string helpFilePath(std::string_view helpFile)
{
    if (helpFile.find_first_of("\\/:") == std::string_view::npos)
        return inProgramDirectory(helpFile);
    if (helpFile.front() == '/')
        return std::string(helpFile);
    auto native = platform::dosfs::toNative(helpFile);
    return native ? *native : std::string(helpFile);
}

std::string quoted(const std::string &path)
{
    if (path.find_first_of(" \t") == std::string::npos)
        return path;
    return "\"" + path + "\"";
}

} // namespace

bool winHelp(std::string_view helpFile, unsigned command, unsigned long data)
{
    std::string path;
    std::string anchor;
    switch (command) {
    case HelpQuit:
        return true; // each viewer is the user's to close
    case HelpHelpOnHelp:
        path = inProgramDirectory("WINHELP.HLP");
        break;
    case HelpContext:
        path = helpFilePath(helpFile);
        anchor = "#context-" + std::to_string(data);
        break;
    case HelpIndex:
        path = helpFilePath(helpFile);
        anchor = "#contents";
        break;
    default:
        path = helpFilePath(helpFile);
        break;
    }
    std::string commandLine = "winhelp.exe " + quoted(path);
    if (!anchor.empty())
        commandLine += " " + anchor;
    return platform::exec::winExec(commandLine, platform::exec::SwShowNormal) > 31;
}

} // namespace platform::help
