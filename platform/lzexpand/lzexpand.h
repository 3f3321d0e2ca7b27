// LZEXPAND on this desktop: the distribution's files are SZDD (the format of the
// 1996 `compress`), decoded by libmspack. libmspack takes a cut file, or one that
// decodes to more than its header says, as good; here the decoded length must be
// exactly the header's, or the file is refused.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform::lzexpand {

// LZEXPAND's error codes (LZERROR_*), 0 for success.
enum Result : int {
    Ok = 0,
    BadInHandle = -1,  // the compressed file cannot be opened
    BadOutHandle = -2, // no target to write to
    ReadError = -3,    // reading the compressed file failed
    WriteError = -4,   // writing the target failed (disk full, file size limit)
    NoMemory = -5,
    BadValue = -7,     // not SZDD, cut, trailing data, or a length that does not match
};

struct Header {
    uint64_t length = 0;  // decoded length
    char missingChar = 0; // last character of the original name ('\0' when not kept)
};

// The header of an SZDD file (native path); nullopt when it has none.
std::optional<Header> readHeader(const std::string &nativePath);

// Decodes the SZDD file `source` (native path) into `outFd` from its current position.
// `written` (when given) gets the number of bytes written.
Result expand(const std::string &source, int outFd, uint64_t *written = nullptr);

// A short text for a result ("invalid compressed file", ...).
const char *describe(Result result);

} // namespace platform::lzexpand
