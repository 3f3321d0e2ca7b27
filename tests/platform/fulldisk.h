// A small file system that a test fills up: a tmpfs mounted in a mount namespace of
// the test process's own, so that nothing outside the process ever sees it and it
// goes away with the process. Root may do that; another user only where user
// namespaces are allowed (the user keeps its own id in them). No Qt, no test framework.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <string>

namespace testenv {

namespace fulldisk_detail {

inline bool writeText(const char *path, const std::string &text)
{
    std::ofstream f(path);
    f << text;
    f.close();
    return !f.fail();
}

// The process's own mount namespace, made once. Must run before the process has threads
// (a user namespace needs that).
inline std::string ownMountNamespace()
{
    static std::string reason = [] {
        if (::unshare(CLONE_NEWNS) != 0) {
            const uid_t uid = ::geteuid();
            const gid_t gid = ::getegid();
            if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
                return std::string("no mount namespace (unshare: ") + std::strerror(errno) + ")";
            const std::string u = std::to_string(uid), g = std::to_string(gid);
            if (!writeText("/proc/self/uid_map", u + " " + u + " 1\n") ||
                !writeText("/proc/self/setgroups", "deny\n") ||
                !writeText("/proc/self/gid_map", g + " " + g + " 1\n"))
                return std::string("no identity in the user namespace");
        }
        // Mounts made here must not reach the namespace we came from.
        if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
            return std::string("cannot make the mounts private: ") + std::strerror(errno);
        return std::string();
    }();
    return reason;
}

} // namespace fulldisk_detail

// Mounts a tmpfs of `bytes` over the existing directory `dir`. Empty on success,
// otherwise why it could not be done (for a test to skip with).
inline std::string mountSmallDisk(const std::string &dir, std::size_t bytes)
{
    if (std::string why = fulldisk_detail::ownMountNamespace(); !why.empty())
        return why;
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (::mount("tmpfs", dir.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) != 0)
        return std::string("cannot mount a tmpfs: ") + std::strerror(errno);
    return std::string();
}

// Fills the file system of `dir` with the file `dir`/`name` until `leaveFree` bytes are
// left (rounded to whole pages as tmpfs counts them). False when that fails.
inline bool fillDisk(const std::string &dir, std::size_t leaveFree = 0, const std::string &name = ".filler")
{
    const std::string path = dir + "/" + name;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    static const char block[4096] = {};
    off_t size = 0;
    for (;;) {
        const ssize_t n = ::write(fd, block, sizeof block);
        if (n <= 0)
            break;
        size += n;
    }
    const bool full = errno == ENOSPC;
    const off_t keep = size > off_t(leaveFree) ? size - off_t(leaveFree) : 0;
    const bool ok = full && ::ftruncate(fd, keep) == 0;
    ::close(fd);
    return ok;
}

} // namespace testenv
