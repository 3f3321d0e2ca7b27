// Inside of the window registry: the entry files and the liveness of their owners.
#pragma once

#include "platform/windows/windows.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform::windows::detail {

struct Entry {
    pid_t pid = 0;
    uint64_t startTime = 0;   // field 22 of /proc/<pid>/stat
    uint32_t serial = 0;
    std::string socketPath;
    std::string title;
    std::string file;         // the entry file's path
    Hwnd hwnd() const { return (static_cast<uint64_t>(static_cast<uint32_t>(pid)) << 32) | serial; }
};

// The registry directory (runtimeDirectory(), checked to be ours and private); empty
// when it cannot be trusted.
std::string registryDirectory();

// Start time of a running process; nullopt when it has ended (zombies count as ended).
std::optional<uint64_t> processStartTime(pid_t pid);

// Every live entry; entries of ended processes are removed on the way.
std::vector<Entry> liveEntries();

// The live entry of `hwnd`, if any.
std::optional<Entry> liveEntry(Hwnd hwnd);

// "win-<pid>-<serial as 8 hex digits>" and the atomic write of an entry file.
std::string entryFileName(pid_t pid, uint32_t serial);
bool writeEntry(const std::string &dir, const Entry &entry);

// Entry file text and its parser (exposed for tests).
std::string formatEntry(const Entry &entry);
std::optional<Entry> parseEntry(const std::string &text);

// Serves pending registry requests of this process without running its event loop.
// Returns the listening socket's fd (or -1) so waits can poll it.
int requestSocketFd();
void servePendingRequests();

// A close posted to one of our windows: carried out now, or when the serving wait
// that runs has ended.
void closeWhenFree(QWidget *window);

} // namespace platform::windows::detail
