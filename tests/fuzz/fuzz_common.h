// What the fuzz targets share: splitting an input into a short key (up to the
// first NUL) and the text after it, invariants, a directory for files.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

// Both views point into data, so they last no longer than the fuzzer's buffer.
inline void splitInput(const uint8_t *data, std::size_t size, std::string_view &key, std::string_view &text)
{
    std::string_view all(reinterpret_cast<const char *>(data), size);
    std::size_t nul = all.find('\0');
    // A NUL at offset 300 still ends a key of 300 bytes; with one at 301 or later the whole input
    // becomes text and the key is empty.
    if (nul == std::string_view::npos || nul > 300) {
        key = all.substr(0, 0);
        text = all;
        return;
    }
    key = all.substr(0, nul);
    // When the NUL is the last byte, nul + 1 equals the size, which substr accepts, and the text
    // is empty. Later NUL bytes stay in the text.
    text = all.substr(nul + 1);
}

#define FUZZ_ASSERT(cond)                                                       \
    do {                                                                        \
        if (!(cond)) {                                                          \
            std::fprintf(stderr, "fuzz invariant failed: %s\n", #cond);         \
            std::abort();                                                       \
        }                                                                       \
    } while (0)

// A directory of this run for targets that read files (under TMPDIR).
inline const std::string &fuzzWorkDir()
{
    static const std::string dir = [] {
        std::string d = std::filesystem::temp_directory_path() / "fuzz.XXXXXX";
        FUZZ_ASSERT(::mkdtemp(d.data()));
        return d;
    }();
    return dir;
}
