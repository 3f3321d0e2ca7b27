/*
 * Lends inotify descriptors from a pool shared by the whole process. A DirectoryWatch holds one
 * for its lifetime, then empties it and gives it back. The mutex guards only the pool, since a
 * lent descriptor belongs to one watch.
 */
#include "platform/base/watch.h"

#include <mutex>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <vector>

namespace platform {

namespace {

constexpr std::size_t kPoolSize = 4;

std::mutex poolMutex;
std::vector<int> &pool()
{
    static std::vector<int> fds;
    return fds;
}

} // namespace

UniqueFd openPidFd(pid_t pid)
{
#ifdef SYS_pidfd_open
    if (pid > 0)
        return UniqueFd(static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)));
#endif
    // A pid of zero or less ends here too, even on a kernel with pidfds.
    errno = ENOSYS;
    return UniqueFd();
}

DirectoryWatch::DirectoryWatch(const std::string &directory, uint32_t mask)
{
    {
        const std::lock_guard lock(poolMutex);
        if (!pool().empty()) {
            fd_ = pool().back();
            pool().pop_back();
        }
    }
    if (fd_ < 0)
        fd_ = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (fd_ < 0 || directory.empty())
        return;
    // Watch first, then drain: what the last user left behind is gone, and a
    // change from now on is never missed.
    wd_ = ::inotify_add_watch(fd_, directory.c_str(), mask);
    drain();
}

DirectoryWatch::~DirectoryWatch()
{
    if (fd_ < 0)
        return;
    if (wd_ >= 0)
        ::inotify_rm_watch(fd_, wd_);
    // Removing a watch queues an event of its own, so the drain has to follow it.
    drain();
    {
        const std::lock_guard lock(poolMutex);
        if (pool().size() < kPoolSize) {
            pool().push_back(fd_);
            return;
        }
    }
    ::close(fd_);
}

void DirectoryWatch::drain() const
{
    alignas(inotify_event) char buffer[4096];
    // The descriptor does not block: read() fails once the queue is empty, which ends the loop.
    while (::read(fd_, buffer, sizeof buffer) > 0) {
    }
}

} // namespace platform
