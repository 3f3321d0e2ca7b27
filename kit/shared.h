// Data shared by every process that has the library loaded.
#pragma once

#include <cstdint>

namespace kit {

// The UU codec's standard character table: value v is the character 32 + v.
inline constexpr char kUuStandardFirst = 'M'; // the length character of a 45-byte line

struct SharedData {
    uint32_t magic;
    int32_t seed;       // generator seed
    int32_t frame;      // wait-cursor frame, 0..13
    int32_t pad;
    int64_t lastSecond; // time of the last frame change, whole seconds
    // The UU codec's current table (entry v for value v) and first-line character; a
    // decode of a file with its own table replaces both for every later call.
    char uuTable[64];
    char uuFirst;
    uint8_t uuCustom;   // 1 once a decoded file's table replaced the standard one
    char uuPad[6];
};

SharedData &shared();

// Lets go of the mapping; the next use maps the data of the current runtime directory.
void resetShared();

} // namespace kit
