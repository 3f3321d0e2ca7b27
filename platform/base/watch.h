// Waiting on other processes without polling: a process's end and a directory's
// changes as descriptors for poll().
#pragma once

#include "platform/base/fd.h"

#include <cstdint>
#include <string>
#include <sys/types.h>

namespace platform {

// Readable once the process has ended; empty when the kernel has no pidfds.
UniqueFd openPidFd(pid_t pid);

// Readable when entries of a directory change (drain() before looking again).
// The inotify instances behind these come from a small pool: the kernel makes
// the close of one wait for a grace period (often 10 to 20 ms), and a wait is
// made for every program the system starts.
class DirectoryWatch {
public:
    DirectoryWatch(const std::string &directory, uint32_t mask);
    ~DirectoryWatch();
    DirectoryWatch(const DirectoryWatch &) = delete;
    DirectoryWatch &operator=(const DirectoryWatch &) = delete;

    // False without inotify or when the directory cannot be watched.
    bool watching() const { return wd_ >= 0; }
    int fd() const { return fd_; }
    void drain() const;

private:
    int fd_ = -1;
    int wd_ = -1;
};

} // namespace platform
