// Looking windows up and asking their processes for things; waiting for titles.
#include "platform/windows/registry.h"

#include "platform/base/fd.h"
#include "platform/base/watch.h"

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform::windows {

namespace {

using Clock = std::chrono::steady_clock;

// Sends "<verb> <serial>" to the window's process; true unless the window is gone.
bool request(Hwnd hwnd, const char *verb)
{
    auto entry = detail::liveEntry(hwnd);
    if (!entry)
        return false;
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    if (entry->socketPath.empty() || entry->socketPath.size() >= sizeof address.sun_path)
        return true; // alive, but it takes no requests
    std::memcpy(address.sun_path, entry->socketPath.c_str(), entry->socketPath.size() + 1);
    // Non-blocking throughout: a process that has stopped accepting (its backlog
    // full, or stopped itself) must not hold the caller beyond the deadline.
    UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
    if (fd.get() < 0)
        return true;
    auto deadline = Clock::now() + std::chrono::seconds(3);
    auto leftMs = [&deadline] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    };
    for (;;) {
        if (::connect(fd.get(), reinterpret_cast<sockaddr *>(&address), sizeof address) == 0)
            break;
        // A full backlog says EAGAIN at once; try again shortly until the deadline.
        if ((errno != EAGAIN && errno != EINTR) || leftMs() <= 0)
            return detail::liveEntry(hwnd).has_value();
        ::poll(nullptr, 0, 10);
    }
    std::string line = std::string(verb) + " " + std::to_string(entry->serial) + "\n";
    if (::send(fd.get(), line.data(), line.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(line.size()))
        return detail::liveEntry(hwnd).has_value();
    // The answer says whether the window was still there. A busy process answers
    // late; it then still has the window.
    std::string reply;
    while (reply.find('\n') == std::string::npos) {
        auto left = leftMs();
        if (left <= 0)
            return detail::liveEntry(hwnd).has_value();
        pollfd p { fd.get(), POLLIN, 0 };
        int r = ::poll(&p, 1, static_cast<int>(left));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            continue;
        char buffer[64];
        ssize_t n = ::recv(fd.get(), buffer, sizeof buffer, 0);
        if (n < 0 && (errno == EAGAIN || errno == EINTR))
            continue;
        if (n <= 0)
            return detail::liveEntry(hwnd).has_value();
        reply.append(buffer, static_cast<size_t>(n));
    }
    return reply.starts_with("ok");
}

bool titleShown(std::string_view title, std::vector<pid_t> *owners)
{
    bool found = false;
    for (const auto &entry : detail::liveEntries()) {
        if (entry.title == title) {
            found = true;
            if (owners)
                owners->push_back(entry.pid);
        }
    }
    return found;
}

} // namespace

Hwnd findWindow(std::string_view title)
{
    for (const auto &entry : detail::liveEntries()) {
        if (entry.title == title)
            return entry.hwnd();
    }
    return 0;
}

bool isWindow(Hwnd hwnd)
{
    return detail::liveEntry(hwnd).has_value();
}

pid_t windowProcess(Hwnd hwnd)
{
    auto entry = detail::liveEntry(hwnd);
    return entry ? entry->pid : 0;
}

bool bringToFront(Hwnd hwnd) { return request(hwnd, "front"); }
bool showNormal(Hwnd hwnd) { return request(hwnd, "normal"); }
bool setTopmost(Hwnd hwnd, bool on) { return request(hwnd, on ? "topmost" : "notopmost"); }
bool postClose(Hwnd hwnd) { return request(hwnd, "close"); }

bool waitForTitle(std::string_view title, bool appear, pid_t pid, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    std::string dir = detail::registryDirectory();

    // Watch first, then look: a change between the two is never missed. Without
    // a watch (no directory, or the user's watches used up) nothing would wake us.
    const DirectoryWatch watch(dir, IN_CREATE | IN_DELETE | IN_MOVED_TO | IN_MOVED_FROM | IN_CLOSE_WRITE);
    UniqueFd pidFd;
    uint64_t pidStart = 0;
    if (pid > 0) {
        auto start = detail::processStartTime(pid);
        if (!start)
            return titleShown(title, nullptr) == appear;
        pidStart = *start;
        pidFd = openPidFd(pid);
    }

    for (;;) {
        std::vector<pid_t> owners;
        if (titleShown(title, appear ? nullptr : &owners) == appear)
            return true;
        if (pid > 0) {
            auto start = detail::processStartTime(pid);
            if (!start || *start != pidStart)
                return false;
        }
        int waitMs = -1;
        if (timeoutMs >= 0) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
            if (left <= 0)
                return false;
            waitMs = static_cast<int>(left);
        }

        std::vector<pollfd> fds;
        std::vector<UniqueFd> ownerFds;
        bool blind = !watch.watching() || (pid > 0 && pidFd.get() < 0);
        if (watch.watching())
            fds.push_back({ watch.fd(), POLLIN, 0 });
        if (pidFd.get() >= 0)
            fds.push_back({ pidFd.get(), POLLIN, 0 });
        // A window's process may end without removing its entry: watch the owners too.
        for (pid_t owner : owners) {
            UniqueFd ofd = openPidFd(owner);
            if (ofd.get() >= 0) {
                fds.push_back({ ofd.get(), POLLIN, 0 });
                ownerFds.push_back(std::move(ofd));
            } else {
                blind = true;
            }
        }
        int serverFd = detail::requestSocketFd();
        if (serverFd >= 0)
            fds.push_back({ serverFd, POLLIN, 0 });
        // Without pidfds (old kernels) look again now and then instead.
        if (blind && (waitMs < 0 || waitMs > 100))
            waitMs = 100;

        int r = ::poll(fds.data(), fds.size(), waitMs);
        if (r < 0 && errno != EINTR)
            return false;
        for (const pollfd &p : fds) {
            if (!(p.revents & POLLIN))
                continue;
            if (p.fd == watch.fd()) {
                watch.drain();
            } else if (p.fd == serverFd) {
                detail::servePendingRequests();
            }
        }
    }
}

bool windowOfAnotherProcess()
{
    const pid_t self = ::getpid();
    for (const auto &entry : detail::liveEntries())
        if (entry.pid != self)
            return true;
    return false;
}

bool previousInstanceExists(std::string_view mainTitle)
{
    const pid_t self = ::getpid();
    for (const auto &entry : detail::liveEntries()) {
        if (entry.title == mainTitle && entry.pid != self)
            return true;
    }
    return false;
}

InstanceLock::InstanceLock(std::string_view title)
{
    const std::string dir = detail::registryDirectory();
    if (dir.empty())
        return;
    std::string name = "instance-";
    for (char c : title)
        name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
    fd_ = ::open((dir + "/" + name + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ >= 0)
        while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
        }
}

InstanceLock::~InstanceLock() { release(); }

void InstanceLock::release()
{
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
}

} // namespace platform::windows
