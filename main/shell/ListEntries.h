// List entries through the kit, with the caller's 256-byte buffers kept here.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The entry line of a file (nullopt: no such file, or the path does not fit).
std::optional<std::string> nameToEntry(std::string_view path);
// The full path back from an entry line.
std::string entryToName(std::string_view entry);
// A path shortened to `width` characters for display.
std::string condensePath(std::string_view path, int width);
// The lower-case form of a DOS path, as the List keeps it, unless on this
// case-sensitive file system the lower-case spelling names another file.
std::string listPath(std::string_view path);
