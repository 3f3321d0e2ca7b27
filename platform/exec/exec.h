// WinExec: our windowed programs (vellrx, clipbrd, winhelp) are found in the program
// directory, then on PATH, with or without ".exe". Every other program, command.com
// and any .bat run in a DOS window (doswindow), which receives the command line
// through a private channel, never its own argv.
#pragma once

#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace platform::exec {

enum ShowCmd : int { SwHide = 0, SwShowNormal = 1, SwShowMinimized = 2, SwShow = 5,
                     SwShowMinNoActive = 7 };

// Returns a value > 31 on success (as WinExec), 2 when the file is not found,
// other values below 32 for other failures. Logs "exec <command line>" with any
// -z operand written as -z "***".
unsigned winExec(std::string_view commandLine, int showCmd = SwShowNormal);

// The process id of the last program that winExec started in this process (0 if none).
pid_t lastStartedPid();

// The command line with any -z operand replaced by -z "***" (for logs).
std::string maskSecrets(std::string_view commandLine);

// First word of a command line and the rest (the DOS command tail).
struct CommandLine { std::string program; std::string tail; };
CommandLine splitCommandLine(std::string_view commandLine);

// A command tail split into arguments as DOS programs split it: blanks separate,
// double quotes group and are removed.
std::vector<std::string> splitArguments(std::string_view tail);

} // namespace platform::exec
