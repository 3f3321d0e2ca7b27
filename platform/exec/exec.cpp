// WinExec: our windowed programs start as Linux processes of their own; everything
// else runs in a DOS window.
#include "platform/exec/exec.h"

#include "platform/base/fd.h"
#include "platform/base/paths.h"
#include "platform/base/text.h"
#include "platform/doswindow/dosline.h"
#include "platform/doswindow/launch.h"
#include "platform/script/script.h"

#include <array>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace platform::exec {

namespace {

// Holds 0 until a first start succeeds. It is atomic so that one thread may read it while another
// starts a program.
std::atomic<pid_t> lastPid { 0 };

using text::isBlank;

// "C:\VELLORA\VELLRX.EXE" -> "vellrx" when it names one of our windowed programs.
std::string windowedProgram(std::string_view program)
{
    // The colon counts as a separator for names like "C:VELLRX.EXE". Only the base name decides,
    // so the directory written in the command line has no influence on which program is run.
    size_t cut = program.find_last_of("\\/:");
    std::string name = text::toLower(cut == std::string_view::npos ? program : program.substr(cut + 1));
    if (name.size() > 4 && name.ends_with(".exe"))
        name.resize(name.size() - 4);
    for (const char *known : { "vellrx", "clipbrd", "winhelp" }) {
        if (name == known)
            return name;
    }
    return {};
}

bool isExecutableFile(const std::string &path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// Takes the lower-case name from windowedProgram and returns a full path, or an empty string when
// neither the program directory nor PATH has it.
std::string locate(const std::string &name)
{
    std::string candidate = platform::programDirectoryNative() + "/" + name;
    if (isExecutableFile(candidate))
        return candidate;
    std::string path = platform::getEnv("PATH");
    size_t pos = 0;
    // The last element has no colon after it: end becomes path.size(), pos then passes it and the
    // loop stops. An empty PATH gives one empty element, which is skipped.
    while (pos <= path.size()) {
        size_t end = path.find(':', pos);
        if (end == std::string::npos)
            end = path.size();
        std::string dir = path.substr(pos, end - pos);
        // An empty or relative PATH element would make the current directory decide.
        if (!dir.empty() && dir.front() == '/') {
            candidate = dir + "/" + name;
            if (isExecutableFile(candidate))
                return candidate;
        }
        pos = end + 1;
    }
    return {};
}

// Sends a value through the report pipe (between fork and exec: no allocation).
template <typename T> void sendValue(int fd, const T &value)
{
    // The raw bytes of the object are sent, so T must be a plain value such as pid_t or int. The
    // reader is the same program and agrees on size and layout.
    writeAll(fd, std::string_view(reinterpret_cast<const char *>(&value), sizeof value));
}

// Returns false on an error and also when the pipe ends before all bytes have come. spawnDetached
// relies on the latter.
bool readAll(int fd, void *data, size_t size)
{
    char *p = static_cast<char *>(data);
    while (size > 0) {
        ssize_t n = ::read(fd, p, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        p += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

// Double fork: the program is nobody's child here and never becomes a zombie of ours.
// Returns its pid, or -errno when it could not be started.
pid_t spawnDetached(const std::string &path, const std::vector<std::string> &args)
{
    // Built before the fork: in a process with several threads the child must not allocate, as
    // another thread may have held the heap lock. The pointers refer into args, which stays alive
    // throughout.
    std::vector<char *> argv;
    argv.reserve(args.size() + 1);
    for (const auto &a : args)
        argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);

    int report[2]; // grandchild pid, then errno if exec failed
    // Close-on-exec is what reports success: a working exec closes the grandchild's write end
    // without a byte of errno being sent.
    if (::pipe2(report, O_CLOEXEC) != 0)
        return -errno;
    pid_t middle = ::fork();
    if (middle < 0) {
        // Saved first, since close may change errno.
        int e = errno;
        ::close(report[0]);
        ::close(report[1]);
        return -e;
    }
    if (middle == 0) {
        ::close(report[0]);
        ::setsid();
        // The new session belongs to the middle process. The grandchild is in it without leading
        // it, so it cannot gain a controlling terminal just by opening one.
        pid_t child = ::fork();
        if (child == 0) {
            // Start as from a fresh session: no blocked or ignored signals carried over.
            sigset_t none;
            ::sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            ::signal(SIGPIPE, SIG_DFL);
            ::execve(path.c_str(), argv.data(), environ);
            int e = errno;
            sendValue(report[1], e);
            ::_exit(127);
        }
        sendValue(report[1], child);
        ::_exit(child < 0 ? 1 : 0);
    }
    ::close(report[1]);
    // The middle process exits right after its fork, so this wait is short and does not last as
    // long as the program.
    int status = 0;
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    pid_t child = -1;
    bool havePid = readAll(report[0], &child, sizeof child);
    int execErrno = 0;
    // This read can end only because our own write end was closed above; an open copy here would
    // block it for ever.
    bool failed = readAll(report[0], &execErrno, sizeof execErrno); // EOF: exec succeeded
    ::close(report[0]);
    if (!havePid || child <= 0)
        return -EAGAIN;
    // A reported errno of 0 is replaced, as -0 would not look like a failure to the caller.
    if (failed)
        return -(execErrno ? execErrno : ENOEXEC);
    return child;
}

} // namespace

// Cuts at the first run of blanks and gives quotes no meaning. "  VELLRX.EXE   a.txt" yields
// "VELLRX.EXE" and "a.txt"; a blank line yields two empty strings.
CommandLine splitCommandLine(std::string_view commandLine)
{
    size_t pos = 0;
    while (pos < commandLine.size() && isBlank(commandLine[pos]))
        ++pos;
    size_t end = pos;
    while (end < commandLine.size() && !isBlank(commandLine[end]))
        ++end;
    CommandLine result;
    result.program = std::string(commandLine.substr(pos, end - pos));
    while (end < commandLine.size() && isBlank(commandLine[end]))
        ++end;
    result.tail = std::string(commandLine.substr(end));
    return result;
}

std::vector<std::string> splitArguments(std::string_view tail)
{
    return doswindow::splitTail(tail);
}

// Copies the line piece by piece, putting a fixed mark in place of each phrase, so the result does
// not show its length: PGP -z "a b" x becomes PGP -z "***" x. It relies on operands coming in line
// order without overlap, or op.begin - done would wrap around.
std::string maskSecrets(std::string_view line)
{
    std::string out;
    out.reserve(line.size());
    std::size_t done = 0;
    for (auto &op : doswindow::findPassOperands(line)) {
        // The operand carries its own copy of the phrase, which is overwritten once it is no
        // longer needed.
        if (!op.phrase.empty())
            ::explicit_bzero(op.phrase.data(), op.phrase.size());
        if (!op.hasValue)
            continue; // "-z" with nothing after it stays as written
        out.append(line.substr(done, op.begin - done));
        out += '-';
        out += op.letter;
        out += " \"***\"";
        done = op.end;
    }
    out.append(line.substr(done));
    return out;
}

unsigned winExec(std::string_view commandLine, int showCmd)
{
    platform::script::log("exec " + maskSecrets(commandLine));
    CommandLine split = splitCommandLine(commandLine);
    // The tail may hold a pass phrase: wiped, not only freed.
    struct WipedTail {
        std::string &tail;
        ~WipedTail() { ::explicit_bzero(tail.data(), tail.size()); }
    } wipedTail{split.tail};
    if (split.program.empty())
        return 2;
    std::string windowed = windowedProgram(split.program);
    if (windowed.empty()) {
        pid_t pid = 0;
        unsigned result = platform::doswindow::start(commandLine, showCmd, &pid);
        if (result > 31 && pid > 0)
            lastPid = pid;
        return result;
    }
    std::string path = locate(windowed);
    if (path.empty())
        return 2;
    std::vector<std::string> args { path };
    for (auto &a : splitArguments(split.tail))
        args.push_back(std::move(a));
    pid_t pid = spawnDetached(path, args);
    if (pid < 0) {
        int e = -pid;
        return e == ENOENT ? 2 : e == EACCES ? 5 : e == ENOMEM ? 8 : 11;
    }
    lastPid = pid;
    return 33;
}

// A failed start leaves the earlier value in place. For a DOS program this is the process id of
// its window.
pid_t lastStartedPid()
{
    return lastPid;
}

} // namespace platform::exec
