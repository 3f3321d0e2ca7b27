/*
 * Decides whether the program may start by testing the environment and opening pgp.exe for
 * reading. The checks run in sequence and stop at the first failure, which is reported with an
 * offer to open the help. The caller's path is assigned only after the open succeeds, and an
 * overlong path leads to a warning rather than a refusal.
 */
#include "StartChecks.h"

#include "Settings.h"

#include "platform/base/paths.h"
#include "platform/dialogs/dialogs.h"
#include "platform/dosfs/dosfs.h"
#include "platform/help/help.h"

namespace {

using platform::dialogs::Buttons;
using platform::dialogs::Icon;

constexpr std::string_view kInstallHint =
    "\n\nVellora can't be run without PGP correctly installed on your system !\n"
    "Do you want to display the PGP Startup Guide?";

// `what` completes the sentence and brings its own " !", as in "Can't find pgp.exe !". The caller
// still has to return false, whatever the user answers.
void refuse(std::string_view what)
{
    std::string text = "ERROR : Can't find ";
    text += what;
    text += kInstallHint;
    const int answer = platform::dialogs::messageBox(nullptr, text, "Vellora", Icon::Stop,
                                                     Buttons::YesNo);
    if (answer == platform::dialogs::IdYes)
        platform::help::winHelp("VELLORA.HLP", platform::help::HelpContext, 302);
}

// DOS keeps no empty variables: "SET X=" removes X, so an empty value counts as unset.
bool readVariable(const char *name, std::string &value)
{
    bool isSet = false;
    value = platform::getEnv(name, &isSet);
    return isSet && !value.empty();
}

} // namespace

std::optional<std::string> formPgpExePath(std::string_view pgpPath)
{
    std::string path = platform::dosfs::dosPathFromEnv(pgpPath);
    // "C:\PGP" becomes "C:\PGP\pgp.exe", and "C:\" becomes "C:\pgp.exe" without a doubled
    // backslash.
    path += (!path.empty() && path.back() == '\\') ? "pgp.exe" : "\\pgp.exe";
    if (path.size() > 255)
        return std::nullopt;
    return path;
}

bool pgpPathTooLong(std::string_view pgpExePath)
{
    // "pgp.exe" takes 7 of the 26 characters, leaving 19 for the directory with its closing
    // backslash.
    return pgpExePath.size() > 26;
}

bool runStartChecks(std::string &pgpExePath)
{
    std::string pgpPath;
    if (!readVariable("PGPPATH", pgpPath)) {
        refuse("PGPPATH environment string !");
        return false;
    }
    // Formed before TZ is checked, but a path that is too long is reported after it, as a missing
    // pgp.exe.
    const std::optional<std::string> exe = formPgpExePath(pgpPath);

    std::string tz;
    if (!readVariable("TZ", tz)) {
        refuse("TZ environment string !");
        return false;
    }

    // A path too long for its buffer would have been cut to a different file name:
    // it cannot name pgp.exe.
    const int handle = exe ? platform::dosfs::lopen(*exe, platform::dosfs::OfRead) : -1;
    // Covers both a missing file and an unformed path, so `exe` holds a value from here on.
    if (handle < 0) {
        refuse("pgp.exe !");
        return false;
    }
    // The file was opened just to prove it can be read; the handle is not needed further.
    platform::dosfs::lclose(handle);
    pgpExePath = *exe;

    // The ini key is looked up only when the path is too long.
    if (pgpPathTooLong(pgpExePath) && !disablePathWarning()) {
        platform::dialogs::messageBox(
            nullptr,
            "Warning : Your PGP command line ('PGP.EXE' + complete path) is too long. You may "
            "experience problems with Vellora. Try to move 'pgp.exe' to a directory located in "
            "the root of your drive. (See the Trouble Shooting & Tips section of the Online Help).",
            "Vellora", Icon::Exclamation, Buttons::OK);
    }
    return true;
}
