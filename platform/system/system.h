// What KERNEL and USER told about the machine: free memory, free system resources
// and the name under which the copy is registered.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace platform::system {

// GetFreeSpace(0): the memory available to programs, in bytes (MemAvailable).
uint64_t getFreeSpace();
// GetFreeSystemResources(GFSR_SYSTEMRESOURCES): that memory in percent of all memory.
unsigned getFreeSystemResources();

// The two figures from the text of /proc/meminfo: MemAvailable and MemTotal in bytes
// (0 when a line is missing).
struct MemInfo {
    uint64_t available = 0;
    uint64_t total = 0;
};
MemInfo parseMemInfo(std::string_view text);
unsigned percentOf(const MemInfo &info);

// The registered user: the account's full name (first field of the GECOS entry);
// the organisation is not kept on this desktop and stays empty.
std::string registeredUser();
std::string registeredOrganisation();

} // namespace platform::system
