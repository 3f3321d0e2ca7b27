// Starting a DOS program or batch file in a DOS window (the doswindow program).
#pragma once

#include <string_view>
#include <sys/types.h>

namespace platform::doswindow {

// Starts `doswindow` for `commandLine` (a DOS command line: program or .bat and its
// tail), handing it the command line, the current drive and directory and any
// pass phrase through a private channel (never argv). Returns WinExec's result
// (> 31 success, < 32 failure) and the window's process id in *pid.
//
// The program is looked for first (2 when it does not exist; command.com always
// exists); the title and close-on-exit flag are read now from the PIF beside it,
// so the caller may move the PIF away as soon as this returns. A -z operand of a
// pgp.exe command line is taken out and reaches pgp.exe only through the pipe
// named by PGPPASSFD (the phrase's bytes, no line end, then end of file).
// The window process is reaped by the launcher, so once it has ended
// kill(pid, 0) fails; it never lingers as a zombie of the caller.
unsigned start(std::string_view commandLine, int showCmd, pid_t *pid);

} // namespace platform::doswindow
