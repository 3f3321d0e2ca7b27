/*
 * Turns a DOS command line into a running window process. It finds the program, collects title,
 * drive and directory, and writes them as one message into a socket pair whose other end the child
 * inherits. The message is written and the sending end closed before the spawn, so the child can
 * read up to end of file. Results are in WinExec's manner: 2 when a file is not found, 8 for other
 * failures, 33 for success.
 */
#include "platform/doswindow/launch.h"

#include "platform/base/paths.h"
#include "platform/base/text.h"
#include "platform/dosfs/dosfs.h"
#include "platform/doswindow/channel.h"
#include "platform/doswindow/dosline.h"
#include "platform/doswindow/pif.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char **environ;

namespace platform::doswindow {

namespace {

// explicit_bzero is used because a compiler may drop a plain memset on memory that is not read
// again. It has to run before clear, which sets the size to zero.
void wipe(std::string &s)
{
    if (!s.empty())
        ::explicit_bzero(s.data(), s.size());
    s.clear();
}

bool isExecutable(const std::string &path)
{
    // The test for a regular file is needed because access with X_OK also succeeds on directories
    // that may be entered.
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

std::string doswindowProgram()
{
    // The copy in the program's own directory wins over one on PATH. Empty PATH entries are
    // skipped and not taken as the current directory.
    std::string own = programDirectoryNative() + "/doswindow";
    if (isExecutable(own))
        return own;
    const std::string path = getEnv("PATH");
    std::string_view rest = path;
    while (!rest.empty()) {
        const auto colon = rest.find(':');
        const std::string dir(rest.substr(0, colon));
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        if (!dir.empty() && isExecutable(dir + "/doswindow"))
            return dir + "/doswindow";
    }
    return {};
}

bool sendAll(int fd, std::string_view data)
{
    while (!data.empty()) {
        // MSG_NOSIGNAL turns a closed peer into an error return; otherwise SIGPIPE could end the
        // calling process. send may take part of the data, and the loop sends the rest.
        const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data.remove_prefix(std::size_t(n));
    }
    return true;
}

} // namespace

unsigned start(std::string_view commandLineIn, int showCmd, pid_t *pid)
{
    if (pid)
        *pid = 0;
    std::string line(text::trim(commandLineIn, " \t\r\n"));
    // The copies of a command line that may hold a pass phrase go wiped.
    struct Wiped {
        // The guard holds a reference, so the string is wiped on every way out, early returns
        // included. It must be declared after the string it refers to.
        std::string &text;
        ~Wiped() { wipe(text); }
    } wipedLine{line};
    if (line.empty())
        return 2;

    LaunchRequest request;
    request.showCmd = showCmd;
    request.drive = dosfs::currentDrive();
    request.directory = dosfs::currentDirectory();

    const auto words = rawWords(line);
    // words[0] exists because the line was trimmed and found not to be empty.
    const std::string first = line.substr(words[0].begin, words[0].end - words[0].begin);
    if (isCommandCom(first)) {
        request.commandLine = line;
        const PifSettings s = settingsFor({}, "command.com");
        request.title = s.title;
        request.closeOnExit = s.closeOnExit;
    } else {
        ProgramPart part = splitProgram(line, findProgram);
        const Wiped wipedTail{part.tail};
        if (part.native.empty())
            return 2; // file not found, as WinExec says it
        const PifSettings s = settingsFor(part.native, part.program);
        request.title = s.title;
        request.closeOnExit = s.closeOnExit;
        if (isPgp(part.program)) {
            StrippedTail stripped = stripPassPhrase(part.tail);
            // The line is put together again from the program and the stripped tail, so the phrase
            // travels in passPhrase and not in commandLine.
            request.commandLine = part.program + (stripped.tail.empty() ? "" : " " + stripped.tail);
            request.passPhrase = std::move(stripped.passPhrase);
            wipe(stripped.tail);
        } else {
            request.commandLine = line;
        }
    }

    const std::string program = doswindowProgram();
    if (program.empty()) {
        if (request.passPhrase)
            wipe(*request.passPhrase);
        return 2;
    }

    int sv[2];
    // Close-on-exec keeps both ends out of other programs the caller may start meanwhile. The
    // child gets its end through the dup2 action below, whose copy does not carry the flag.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0)
        return 8;
    std::string message = encodeRequest(request);
    if (request.passPhrase)
        wipe(*request.passPhrase);
    wipe(request.commandLine);
    // The message is small; the socket buffer takes it before the window reads.
    const bool sent = sendAll(sv[0], message);
    wipe(message);
    ::close(sv[0]);
    if (!sent) {
        ::close(sv[1]);
        return 8;
    }
    int childEnd = sv[1];
    if (childEnd == kChannelFd) { // dup2 onto itself would keep close-on-exec
        // Takes the lowest free number from kChannelFd + 1, that is 4, upwards, so that the dup2
        // to 3 makes a real copy.
        childEnd = ::fcntl(sv[1], F_DUPFD_CLOEXEC, kChannelFd + 1);
        ::close(sv[1]);
        if (childEnd < 0)
            return 8;
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, childEnd, kChannelFd);
    const std::string fdText = std::to_string(kChannelFd);
    char *argv[] = {const_cast<char *>("doswindow"), const_cast<char *>("--channel"),
                    const_cast<char *>(fdText.c_str()), nullptr};
    // The window starts as from a fresh session: signals blocked or ignored by the
    // caller (a test harness, a shell's nohup) would leave it deaf to SIGTERM or SIGHUP.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int sig : {SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGTERM, SIGCHLD})
        sigaddset(&defaults, sig);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // Without these flags the spawn would ignore both the mask and the default set prepared above.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t child = 0;
    const int rc = ::posix_spawn(&child, program.c_str(), &actions, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    ::close(childEnd);
    // posix_spawn returns its error number directly, so rc is tested and not errno.
    if (rc != 0)
        return rc == ENOENT ? 2u : 8u;

    // Reap the window when it ends, so its end is visible to kill(pid, 0).
    std::thread([child] {
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();

    if (pid)
        *pid = child;
    return 33;
}

} // namespace platform::doswindow
