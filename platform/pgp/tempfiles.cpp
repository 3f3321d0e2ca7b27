/*
 * Keeps a fixed table of open temp files, which the handler for SIGTERM, SIGHUP and SIGINT
 * overwrites with zeros and unlinks before it lets the signal take its default action. watch()
 * fills a slot and forget() frees it, both with those signals blocked, so the handler does not cut
 * into a half-filled slot.
 */
#include "tempfiles.h"

#include <array>
#include <climits>
#include <csignal>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace pgp::tempfiles {

namespace {

struct Slot {
    // Read by the handler, so watch() sets it last, once fd and path are valid.
    volatile sig_atomic_t used = 0;
    int fd = -1;
    char path[PATH_MAX] = {};
};
std::array<Slot, 16> slots;
constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

// Async-signal-safe calls only.
void wipe(const Slot &s)
{
    struct stat st {};
    if (::fstat(s.fd, &st) == 0 && S_ISREG(st.st_mode) && ::lseek(s.fd, 0, SEEK_SET) == 0) {
        static char zeros[65536];
        off_t left = st.st_size;
        // 70000 bytes go out as 65536 and then 4464.
        while (left > 0) {
            ssize_t n = ::write(s.fd, zeros, left < off_t(sizeof zeros) ? std::size_t(left) : sizeof zeros);
            if (n <= 0)
                break;
            left -= n;
        }
        ::fdatasync(s.fd);
    }
    ::unlink(s.path);
}

void onSignal(int sig)
{
    for (auto &s : slots)
        if (s.used)
            wipe(s);
    // The signal is blocked while its handler runs, so the one raised here stays pending and ends
    // the process once the handler returns.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    ::sigaction(sig, &dfl, nullptr);
    ::raise(sig);
}

void installOnce()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    for (int s : kSignals) {
        struct sigaction old {};
        ::sigaction(s, nullptr, &old);
        if (old.sa_handler == SIG_IGN)
            continue; // started immune to it (nohup): stay so
        struct sigaction sa {};
        sa.sa_handler = onSignal;
        sigemptyset(&sa.sa_mask);
        // Blocking all three keeps a second signal from starting another wipe.
        for (int o : kSignals)
            sigaddset(&sa.sa_mask, o);
        ::sigaction(s, &sa, nullptr);
    }
}

} // namespace

HoldSignals::HoldSignals()
{
    sigset_t set;
    sigemptyset(&set);
    for (int s : kSignals)
        sigaddset(&set, s);
    ::sigprocmask(SIG_BLOCK, &set, &old_);
}

HoldSignals::~HoldSignals() { ::sigprocmask(SIG_SETMASK, &old_, nullptr); }

bool watch(int fd, const std::string &path)
{
    if (path.size() >= PATH_MAX)
        return false;
    HoldSignals held;
    installOnce();
    for (auto &s : slots) {
        if (s.used)
            continue;
        s.fd = fd;
        std::memcpy(s.path, path.c_str(), path.size() + 1);
        s.used = 1;
        return true;
    }
    return false;
}

void forget(int fd)
{
    HoldSignals held;
    for (auto &s : slots)
        if (s.used && s.fd == fd)
            s.used = 0;
}

} // namespace pgp::tempfiles
