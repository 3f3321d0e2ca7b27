/*
 * Wraps the kit's in-place string calls in functions that take and return C++ strings. Each kit
 * call gets a zero-terminated copy in a local 256-byte buffer that load() fills, and the result is
 * read back from the same buffer. listPath() doesn't use the kit; it compares native file names
 * instead.
 */
#include "ListEntries.h"

#include "vellkit.h"

#include "platform/dosfs/dosfs.h"

#include <array>
#include <cctype>
#include <cstring>

namespace {

using Buffer = std::array<char, 256>;

bool load(Buffer &buffer, std::string_view text)
{
    // One byte is kept for the terminator: 255 characters fit, 256 are refused and the buffer
    // stays untouched.
    if (text.size() >= buffer.size())
        return false;
    std::memcpy(buffer.data(), text.data(), text.size());
    buffer[text.size()] = '\0';
    return true;
}

} // namespace

std::optional<std::string> nameToEntry(std::string_view path)
{
    Buffer buffer{};
    if (!load(buffer, path) || _NameToEntry(buffer.data()) == 0)
        return std::nullopt;
    return std::string(buffer.data());
}

std::string entryToName(std::string_view entry)
{
    Buffer buffer{};
    if (!load(buffer, entry))
        return {};
    _EntryToName(buffer.data());
    return std::string(buffer.data());
}

std::string condensePath(std::string_view path, int width)
{
    Buffer buffer{};
    // A path too long for the buffer comes back whole, not shortened to width.
    if (!load(buffer, path))
        return std::string(path);
    _Condense(buffer.data(), static_cast<int16_t>(width));
    return std::string(buffer.data());
}

std::string listPath(std::string_view path)
{
    std::string lower(path);
    for (char &c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == path)
        return lower;
    // "Report.TXT" beside "report.txt" are two files here: keep the one chosen.
    const auto chosen = platform::dosfs::toNative(path);
    const auto folded = platform::dosfs::toNative(lower);
    // Lower case is used only if both spellings resolve to the same native name. If either one
    // fails to resolve, the path is returned as it was given.
    return chosen && folded && *chosen == *folded ? lower : std::string(path);
}
