// Replacing a whole file so that a crash or a failed write never leaves half of it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace platform {

// Replaces the native file `path` with `data`: a hidden temporary file beside it,
// synced, then renamed over it (and the directory synced). The file keeps its owner
// where we may set it, and gets `mode`, or without one keeps its mode (a new file:
// 0666 less the umask). False, with the old file whole, on any failure.
bool replaceFile(const std::string &path, std::string_view data, std::optional<mode_t> mode = std::nullopt);

} // namespace platform
