#include "PgpRun.h"

#include "Program.h"
#include "Settings.h"

#include "vellkit.h"

#include "platform/dosfs/dosfs.h"
#include "platform/exec/exec.h"
#include "platform/windows/windows.h"

#include <sys/stat.h>

#include <string>

namespace windows = platform::windows;

bool runPgpAndWait(std::string_view commandLine, bool alsoDashTitle, bool privateFiles)
{
    _MovePif(0);
    // Only the started program gets the mask: the files we move keep their modes.
    const mode_t oldMask = privateFiles ? ::umask(077) : 0;
    const unsigned started = platform::exec::winExec(commandLine, platform::exec::SwShowNormal);
    if (privateFiles)
        ::umask(oldMask);
    // A program that could not be started shows no window: nothing to wait for.
    const pid_t pid = started > 31 ? platform::exec::lastStartedPid() : 0;
    if (pid > 0 && windows::waitForTitleServing(kPgpTitle, true, pid)) {
        if (settings().alwaysOnTop != 0)
            if (const windows::Hwnd hwnd = windows::findWindow(kPgpTitle))
                windows::setTopmost(hwnd, true);
        for (;;) {
            windows::waitForTitleServing(kPgpTitle, false, pid);
            if (!alsoDashTitle || !windows::findWindow(kPgpDashTitle))
                break;
            windows::waitForTitleServing(kPgpDashTitle, false);
            if (!windows::findWindow(kPgpTitle))
                break;
        }
    }
    _RemovePif(0);
    return pid > 0;
}

bool runPgpBatchFile(std::string_view pgpCommandLine, bool alsoDashTitle)
{
    namespace dosfs = platform::dosfs;
    _GoHome();
    const std::string batch = program().programDirectory + "vellora.bat";
    // Text mode: CR LF after each line but the last; every text as it stands.
    std::string text = "@";
    text += pgpCommandLine;
    text += "\r\n@pause\r\n@del ";
    text += batch;
    // Never half a batch file under its name: a full disk makes no run at all.
    platform::AtomicFile file;
    const bool written = dosfs::createReplacing(batch, file) && file.write(text) && file.commit();
    const bool ran = written && runPgpAndWait("vellora.bat", alsoDashTitle);
    // The batch deletes itself as its last line; a window closed before that line
    // (or a run that never started) must not leave it behind.
    if (dosfs::exists(batch))
        dosfs::removeFile(batch);
    return ran;
}
