/*
 * Starts DOS programs on a pseudo-terminal and ends them again. startFirstProgram parses a command
 * line, goes on to the first line of a batch file if it names one, and hands the resolved program
 * to startOnTerminal. That forks and returns a TerminalProgram with the pid, the terminal's master
 * end and any redirection fd; its holder owns these until hangUp closes them and reaps the child.
 * A pass phrase travels through a pipe whose fd number is put in the environment.
 */
#include "platform/doswindow/terminal.h"

#include "platform/base/fd.h"
#include "platform/base/watch.h"
#include "platform/dosfs/dosfs.h"
#include "platform/base/text.h"

#include <csignal>
#include <fstream>
#include <iterator>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

extern char **environ;

namespace platform::doswindow {

namespace {

// The fd at which pgp.exe finds its pass phrase (PGPPASSFD).
constexpr int kPassFd = 3;
// The phrase is written into the pipe before a reader exists, so it has to fit the pipe's buffer;
// a larger one could block the writer for good.
constexpr std::size_t kMaxPass = 4096;

} // namespace

void wipeText(std::string &s)
{
    if (!s.empty())
        ::explicit_bzero(s.data(), s.size());
    s.clear();
}

// Directories count as well, since the kind of file is not tested. A path that cannot be
// translated counts as missing.
bool existsAsPath(std::string_view dosPath)
{
    const auto native = dosfs::toNative(dosPath);
    struct stat st {};
    return native && ::stat(native->c_str(), &st) == 0;
}

ProgramLine resolveProgramLine(const BatchLine &line)
{
    ProgramLine resolved;
    const ProgramPart part = splitProgram(line.text, findProgram);
    resolved.native = part.native;
    // An empty native tells the caller that nothing was found. For a batch file the function also
    // returns early, with native and batch set but args left empty.
    if (part.native.empty())
        return resolved;
    resolved.batch = isBatch(part.native);
    if (resolved.batch)
        return resolved;
    resolved.args = splitArguments(part.tail, existsAsPath);
    resolved.pgp = isPgp(part.program) || isPgp(part.native);
    // The phrase is taken out here, before args become the argv of a process, which other
    // processes may be able to read.
    if (resolved.pgp)
        resolved.passPhrase = takePassPhrase(resolved.args);
    return resolved;
}

int openRedirection(const Redirection &r, bool *discard)
{
    *discard = false;
    // The copy without its colon serves just for the comparison, so "NUL:" and "nul" both match;
    // the path below is made from the target as written.
    std::string target = r.target;
    if (!target.empty() && target.back() == ':')
        target.pop_back();
    if (text::equalNoCase(target, "nul")) {
        *discard = true;
        return ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    }
    const auto native = dosfs::toNative(r.target);
    if (!native)
        return -1;
    const int flags = O_WRONLY | O_CREAT | O_CLOEXEC | (r.append ? O_APPEND : O_TRUNC);
    const int fd = ::open(native->c_str(), flags, 0666);
    if (fd >= 0)
        dosfs::lockForWriting(fd);
    return fd;
}

std::optional<TerminalProgram> startOnTerminal(const std::string &native, std::vector<std::string> &args,
                                               int outFd, const std::string *passPhrase,
                                               StartFailure *failure)
{
    // Ownership of outFd passes to this function at once, so a failed start closes it too. A
    // negative value means no redirection.
    UniqueFd out(outFd);
    *failure = StartFailure::None;
    UniqueFd passRead;
    if (passPhrase) {
        int p[2];
        if (passPhrase->size() > kMaxPass || ::pipe2(p, O_CLOEXEC) != 0) {
            *failure = StartFailure::PassPhrase;
            return std::nullopt;
        }
        // Phrase written and write end closed before the fork: the child reads the bytes and then
        // end of file.
        writeAll(p[1], *passPhrase);
        ::close(p[1]);
        passRead.reset(p[0]);
    }

    winsize ws{};
    ws.ws_row = kTerminalRows;
    ws.ws_col = kTerminalColumns;
    int master = -1, slave = -1;
    if (::openpty(&master, &slave, nullptr, nullptr, &ws) != 0) {
        *failure = StartFailure::Terminal;
        return std::nullopt;
    }
    UniqueFd masterFd(master), slaveFd(slave);
    ::fcntl(master, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave, F_SETFD, FD_CLOEXEC);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);

    // Everything the child needs is built before fork: after it only
    // async-signal-safe calls are made.
    std::vector<std::string> argStore;
    argStore.push_back(native);
    // The caller's arguments are left as empty strings from here on, even if the fork fails, so
    // the same vector cannot be used for another try.
    for (auto &a : args) {
        argStore.push_back(a);
        wipeText(a);
    }
    std::vector<char *> argv;
    // argv points into the strings of argStore, so argStore must not grow or change until after
    // the fork: a reallocation would move short strings and leave the pointers dangling. The same
    // holds for envStore and envp.
    for (auto &a : argStore)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> envStore;
    for (char **e = environ; *e; ++e) {
        const std::string_view kv = *e;
        // Inherited values would mislead the program: PGPPASSFD could name a wrong fd, and COLUMNS
        // and LINES could override the size set on this terminal.
        if (kv.starts_with("TERM=") || kv.starts_with("PGPPASSFD=") || kv.starts_with("COLUMNS=") ||
            kv.starts_with("LINES="))
            continue;
        envStore.emplace_back(kv);
    }
    envStore.emplace_back("TERM=xterm");
    if (passRead)
        envStore.push_back("PGPPASSFD=" + std::to_string(kPassFd));
    std::vector<char *> envp;
    for (auto &e : envStore)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    static const char kExecFailed[] = "Bad command or file name\r\n";

    // A redirection takes standard output alone; input and error output stay on the terminal.
    const int outTarget = out ? out.get() : slave;
    const int passFd = passRead.get();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // In the child, setsid has to come before TIOCSCTTY, because only a session leader can
        // take a controlling terminal. It also makes the child's pid the number of its process
        // group, which hangUp relies on when it signals -pid.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        // execve resets handlers by itself but keeps ignored signals ignored, so the defaults are
        // set by hand.
        for (int sig : {SIGPIPE, SIGINT, SIGQUIT, SIGHUP, SIGTERM, SIGCHLD, SIGTSTP, SIGTTIN, SIGTTOU})
            ::signal(sig, SIG_DFL);
        ::setsid();
        ::ioctl(slave, TIOCSCTTY, 0);
        ::dup2(slave, 0);
        ::dup2(outTarget, 1);
        ::dup2(slave, 2);
        // dup2 of an fd onto itself would leave close-on-exec set, so a pipe already at 3 has its
        // flag cleared instead. This comes after the other dup2 calls because the slave or the
        // output file may itself sit at 3 and would be overwritten.
        if (passFd >= 0) {
            if (passFd == kPassFd)
                ::fcntl(kPassFd, F_SETFD, 0);
            else
                ::dup2(passFd, kPassFd);
        }
        ::execve(argv[0], argv.data(), envp.data());
        // Reached only when execve fails. Fd 2 is the terminal by now, so the message appears in
        // the window; _exit skips the exit handlers and buffers copied from the parent.
        [[maybe_unused]] auto n = ::write(2, kExecFailed, sizeof kExecFailed - 1);
        ::_exit(127);
    }
    // The child has its own copy of this memory since the fork, so wiping here does not disturb
    // its execve.
    for (auto &a : argStore)
        wipeText(a);
    if (pid < 0) {
        *failure = StartFailure::Terminal;
        return std::nullopt;
    }
    TerminalProgram program;
    program.pid = pid;
    // release keeps the master open past this function. The slave is closed on return, so the
    // parent does not hold the terminal open once the program has gone.
    program.master = masterFd.release();
    program.redirectFd = out.release();
    return program;
}

std::vector<std::string> readBatchFile(const std::string &native)
{
    std::ifstream in(native, std::ios::binary);
    std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (const auto eof = data.find('\x1a'); eof != std::string::npos)
        data.resize(eof); // DOS end-of-file mark
    std::vector<std::string> lines;
    std::size_t pos = 0;
    while (pos < data.size()) {
        auto nl = data.find('\n', pos);
        // A last line without a newline still counts, and a final newline adds no empty line:
        // "a\r\nb" and "a\r\nb\r\n" both give two lines. A file that cannot be opened gives none.
        if (nl == std::string::npos)
            nl = data.size();
        std::string line = data.substr(pos, nl - pos);
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(std::move(line));
        pos = nl + 1;
    }
    return lines;
}

std::optional<FirstProgram> startFirstProgram(const std::string &commandLine,
                                              std::optional<std::string> &passPhrase)
{
    FirstProgram first;
    BatchLine line = parseBatchLine("@" + commandLine, existsAsPath);
    if (line.kind != BatchLine::Program)
        return std::nullopt;
    ProgramLine program = resolveProgramLine(line);
    // Refers to the variable and not to one value, so it also covers the ProgramLine assigned
    // later for a batch file's first line.
    struct Wipe {
        ProgramLine &p;
        ~Wipe()
        {
            for (auto &a : p.args)
                wipeText(a);
            if (p.passPhrase)
                wipeText(*p.passPhrase);
        }
    } wipe{program};
    if (program.batch) {
        // Its first line, when that is a program: a line shown first (echo is on)
        // is shown by the window before the program's output all the same.
        first.batch = program.native;
        first.batchLines = readBatchFile(program.native);
        if (first.batchLines.empty())
            return std::nullopt;
        line = parseBatchLine(first.batchLines.front(), existsAsPath);
        if (line.kind != BatchLine::Program)
            return std::nullopt;
        for (auto &a : program.args)
            wipeText(a);
        program = resolveProgramLine(line);
    }
    // A batch file whose first line names another batch file is not followed further; nothing is
    // started here then.
    if (program.native.empty() || program.batch)
        return std::nullopt;
    int out = -1;
    if (line.redirection) {
        bool discard = false;
        out = openRedirection(*line.redirection, &discard);
        if (out < 0)
            return std::nullopt; // the session reports it
    }
    // A phrase written in the line itself wins over the one handed in, and the latter goes only to
    // pgp. Other programs get a null pointer and so no pipe.
    const std::string *pass = program.passPhrase ? &*program.passPhrase
                              : program.pgp && passPhrase ? &*passPhrase
                                                          : nullptr;
    StartFailure failure = StartFailure::None;
    // out belongs to startOnTerminal from this call on, whatever the result, so it must not be
    // closed here.
    auto started = startOnTerminal(program.native, program.args, out, pass, &failure);
    if (!started)
        return std::nullopt;
    // The caller's phrase is used up here so that it is not handed out again. After a failed start
    // it stays in place for the caller.
    if (program.pgp && passPhrase) {
        wipeText(*passPhrase); // handed on, or not pgp.exe's to take
        passPhrase.reset();
    }
    first.program = *started;
    first.native = program.native;
    return first;
}

// The child must not have been reaped before this call, or its pid could belong to another
// process. SIGHUP goes to the group and the child, and SIGCONT wakes stopped members so that they
// receive it. Passing exited as true skips the wait and the SIGKILL, but the child is still
// reaped.
void hangUp(TerminalProgram &program, bool exited)
{
    if (program.pid > 0) {
        ::kill(-program.pid, SIGHUP);
        ::kill(program.pid, SIGHUP);
        ::kill(-program.pid, SIGCONT);
        if (program.master >= 0)
            ::close(program.master); // hangs up the terminal for the whole session
        program.master = -1;
        bool gone = exited;
        // A pidfd becomes readable when the process ends, which gives it up to one second to
        // leave. If no pidfd can be opened there is no wait, and SIGKILL follows at once.
        if (const UniqueFd pidfd = openPidFd(program.pid); !gone && pidfd) {
            pollfd pfd{pidfd.get(), POLLIN, 0};
            gone = ::poll(&pfd, 1, 1000) > 0;
        }
        if (!gone)
            ::kill(-program.pid, SIGKILL), ::kill(program.pid, SIGKILL);
        ::waitpid(program.pid, nullptr, 0);
    }
    // The master is already -1 if it was closed above, so it is not closed twice. With pid and
    // both fds at -1, a second call does nothing.
    for (int *fd : {&program.master, &program.redirectFd}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
    program.pid = -1;
}

} // namespace platform::doswindow
