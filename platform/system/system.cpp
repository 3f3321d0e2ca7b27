/*
 * Reads the machine's memory figures and the account's full name anew on each call; nothing is
 * cached. Both memory queries load /proc/meminfo as one text and scan it once per figure, so an
 * unreadable file gives an empty text and zeros. Parsing and percentage work on their arguments
 * alone and need no such file.
 */
#include "platform/system/system.h"

#include <pwd.h>
#include <unistd.h>

#include <charconv>
#include <fstream>
#include <iterator>
#include <vector>

namespace platform::system {

namespace {

// The value in bytes of a "Name:   1234 kB" line.
uint64_t field(std::string_view text, std::string_view name)
{
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        // The colon must follow the name directly, so a longer name with the same beginning does
        // not match.
        if (line.size() <= name.size() || line.substr(0, name.size()) != name || line[name.size()] != ':')
            continue;
        line.remove_prefix(name.size() + 1);
        while (!line.empty() && line.front() == ' ')
            line.remove_prefix(1);
        uint64_t value = 0;
        auto [rest, ec] = std::from_chars(line.data(), line.data() + line.size(), value);
        if (ec != std::errc())
            return 0;
        // from_chars stops after the digits, so `rest` starts at the unit: "MemTotal: 2048 kB"
        // gives 2048 * 1024 = 2097152.
        const bool kilobytes = std::string_view(rest, line.data() + line.size()).find("kB") != std::string_view::npos;
        return kilobytes ? value * 1024 : value;
    }
    return 0;
}

MemInfo readMemInfo()
{
    std::ifstream in("/proc/meminfo");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return parseMemInfo(text);
}

} // namespace

MemInfo parseMemInfo(std::string_view text)
{
    return {field(text, "MemAvailable"), field(text, "MemTotal")};
}

unsigned percentOf(const MemInfo &info)
{
    if (info.total == 0)
        return 0;
    // Multiplied first, since integer division would otherwise give 0; 3 of 8 gives 37, rounded
    // down.
    return static_cast<unsigned>(info.available * 100 / info.total);
}

uint64_t getFreeSpace()
{
    return readMemInfo().available;
}

unsigned getFreeSystemResources()
{
    return percentOf(readMemInfo());
}

std::string registeredUser()
{
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf answers -1 when it has no figure. The strings of `entry` lie in this buffer, so the
    // name is copied out before returning.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd *found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_gecos)
        return {};
    std::string gecos = found->pw_gecos;
    return gecos.substr(0, gecos.find(','));
}

std::string registeredOrganisation()
{
    return {};
}

} // namespace platform::system
