// The programs of a DOS window, each on a pseudo terminal of its own. Nothing here
// needs Qt: the window's first program starts before the window is built, so that
// PGP runs while the window system comes up.
#pragma once

#include "platform/doswindow/batchline.h"

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace platform::doswindow {

inline constexpr int kTerminalRows = 25;
inline constexpr int kTerminalColumns = 80;

// A program running on its terminal. The descriptors belong to whoever holds it.
struct TerminalProgram {
    pid_t pid = -1;
    int master = -1;     // the terminal's master side, non-blocking
    int redirectFd = -1; // the file its output goes to, held (and locked) until it ends
};

// A program line resolved: the file to run and its arguments, the pass phrase
// taken out of a pgp.exe line's -z operand.
struct ProgramLine {
    std::string native; // empty: no such program
    bool batch = false;
    bool pgp = false;
    std::vector<std::string> args;
    std::optional<std::string> passPhrase;
};
ProgramLine resolveProgramLine(const BatchLine &line);

// Whether a DOS path names something that exists (file or directory): such a
// name is never read as a redirection.
bool existsAsPath(std::string_view dosPath);

// "nul" is /dev/null (`discard` set); anything else is made, or appended to, and
// locked for writing. -1 when it cannot be opened.
int openRedirection(const Redirection &r, bool *discard);

enum class StartFailure { None, PassPhrase, Terminal };

// Starts `native` with `args` on a new terminal of the window's size, its output
// into `outFd` when that is open (taken over: closed on failure). A pass phrase
// reaches the program through PGPPASSFD. The argument strings are wiped.
std::optional<TerminalProgram> startOnTerminal(const std::string &native, std::vector<std::string> &args,
                                               int outFd, const std::string *passPhrase,
                                               StartFailure *failure);

// A batch file's lines, read whole (so a batch may delete itself as it goes) up
// to a DOS end-of-file mark.
std::vector<std::string> readBatchFile(const std::string &native);

// The first program of a window, started before the window: the command line's
// own, or the first line's of the batch file it names.
struct FirstProgram {
    TerminalProgram program;
    std::string native;                  // what runs
    std::string batch;                   // the batch file, when it came from one
    std::vector<std::string> batchLines; // as read: the first is the one running
};

// Starts the command line's program when it is one (or a batch file whose first
// line is one) that would run without anything shown or reported before it,
// taking `passPhrase` when it is pgp.exe's. Anything else is left to the session
// (nullopt, nothing taken).
std::optional<FirstProgram> startFirstProgram(const std::string &commandLine,
                                              std::optional<std::string> &passPhrase);

// Ends a program: its terminal hung up (SIGHUP to its process group), a second to
// go, then SIGKILL; reaped, its descriptors closed. `exited`: it has ended already.
void hangUp(TerminalProgram &program, bool exited = false);

void wipeText(std::string &s);

} // namespace platform::doswindow
