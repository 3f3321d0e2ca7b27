// Starting a DOS program or batch file in a DOS window (the doswindow program).
#pragma once

#include <string_view>
#include <sys/types.h>

namespace platform::doswindow {

// Starts `doswindow` for `commandLine` (a DOS command line: program or .bat and its
// tail), handing it the command line, the current drive and directory and any
// pass phrase through a private channel (never argv). Returns WinExec's result
// (> 31 success, < 32 failure) and the window's process id in *pid.
unsigned start(std::string_view commandLine, int showCmd, pid_t *pid);

} // namespace platform::doswindow
