// A private desktop for each DOS window test: its own HOME, XDG directories,
// drive map (C: = a temporary directory) and the stand-in programs.
#pragma once

#include "../platform/userdirs.h"
#include "platform/dosfs/dosfs.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace doswtest {

inline QTemporaryDir &root()
{
    static QTemporaryDir dir(QDir::tempPath() + "/dosw-test-XXXXXX");
    return dir;
}

// Native path of C:\<rel>.
inline QString cPath(const QString &rel = {})
{
    return root().path() + "/c" + (rel.isEmpty() ? QString() : "/" + rel);
}

inline void writeFile(const QString &native, const QByteArray &bytes, bool executable = false)
{
    QDir().mkpath(QFileInfo(native).path());
    QFile f(native);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        qFatal("cannot write %s", qPrintable(native));
    f.write(bytes);
    f.close();
    if (executable)
        ::chmod(QFile::encodeName(native).constData(), 0755);
}

inline QByteArray readFile(const QString &native)
{
    QFile f(native);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Sets the environment up once per test process, before the drive map is read.
inline void setUpDesktop()
{
    const QString r = root().path();
    testenv::usePrivateUserDirs(QFile::encodeName(r).toStdString());
    QDir().mkpath(r + "/c");
    ::setenv("VELLORA_DRIVES", qPrintable("C=" + r + "/c"), 1);
    ::unsetenv("VELLORA_SCRIPT");
    ::unsetenv("VELLORA_LOG");
    platform::dosfs::reloadDriveMap();
}

// The stand-in for pgp.exe: records its arguments (one per line, in brackets)
// beside itself, answers the listing commands, and with -prompt asks for a
// pass phrase with echo off. With PGPPASSFD it records what the pipe held.
inline const char *kStandInPgp = R"SH(#!/bin/sh
here=$(dirname "$0")
for a in "$@"; do printf '[%s]\n' "$a" >> "$here/args.log"; done
if [ -n "$PGPPASSFD" ]; then
    # Renamed into place: whoever sees pass.got sees all of it.
    cat <&"$PGPPASSFD" > "$here/pass.tmp" && mv "$here/pass.tmp" "$here/pass.got"
fi
case "$1" in
-kv|-kvc)
    echo "Key ring: 'c:\\pgp\\pubring.pgp'"
    echo "Type bits/keyID    Date       User ID"
    i=0
    while [ $i -lt 300 ]; do
        printf 'pub  1024/%08X 1996/03/04 Key Holder %d <k%d@example.org>\n' $i $i $i
        [ $i = 150 ] && sleep 0.3
        i=$((i+1))
    done
    echo "300 matching keys found." ;;
-kc)
    echo "  KeyID    Trust     Validity  User ID"
    echo "* 00000000 ultimate  complete  Key Holder 0 <k0@example.org>" ;;
-prompt)
    echo "TERM=$TERM PGPPASSFD=${PGPPASSFD:-none} size $(stty size)"
    stty -echo
    printf 'Enter pass phrase: '
    read answer
    stty echo
    echo
    printf '%s' "$answer" > "$here/typed.got"
    echo "Pass phrase is good." ;;
-wait)
    printf 'Waiting for PGPPASSFD scan\n'
    read answer ;;
-die)
    kill -9 $$ ;;
esac
exit 0
)SH";

// A stand-in for the user's shell: shows where it runs, reads lines until "exit".
inline const char *kStandInShell = R"SH(#!/bin/sh
pwd > "$DOSW_SHELL_LOG"
while printf 'shell$ '; read line; do
    [ "$line" = exit ] && exit 0
    echo "you typed $line"
    printf '%s\n' "$line" >> "$DOSW_SHELL_LOG"
done
)SH";

// The children of process `pid` (of all its threads).
inline std::vector<pid_t> childrenOf(pid_t pid)
{
    std::vector<pid_t> out;
    std::error_code ec;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto &task : std::filesystem::directory_iterator(tasks, ec)) {
        std::ifstream in(task.path() / "children");
        for (pid_t child = 0; in >> child;)
            out.push_back(child);
    }
    return out;
}

// Ends every window this test started and what runs in them, and waits (within
// `timeoutMs`) until they have ended. A window left behind would keep the test
// runner's output pipe open and hang it long after this process has gone. The
// windows are reaped by whoever started them; only their end is awaited here.
inline bool endChildren(int timeoutMs = 10000)
{
    std::vector<int> pidfds;
    for (pid_t window : childrenOf(::getpid())) {
        for (pid_t program : childrenOf(window)) {
            ::kill(-program, SIGKILL); // programs lead sessions of their own
            ::kill(program, SIGKILL);
        }
        const int fd = int(::syscall(SYS_pidfd_open, window, 0));
        ::kill(window, SIGKILL);
        if (fd >= 0)
            pidfds.push_back(fd);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    bool allGone = true;
    for (int fd : pidfds) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now()).count();
        pollfd p{fd, POLLIN, 0};
        if (left <= 0 || ::poll(&p, 1, int(left)) <= 0)
            allGone = false;
        ::close(fd);
    }
    return allGone;
}

// A step that blocks without end must fail the run within `seconds`, well before
// the test runner's own timeout, and take the windows with it.
inline void startWatchdog(int seconds)
{
    std::thread([seconds] {
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        std::fprintf(stderr, "FAIL: still running after %d s; ending the windows and the test\n", seconds);
        endChildren(5000);
        std::_Exit(3);
    }).detach();
}

} // namespace doswtest
