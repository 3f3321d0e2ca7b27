// Data shared by every process that has the library loaded.
#pragma once

#include <cstdint>

namespace kit {

struct SharedData {
    uint32_t magic;
    int32_t seed;       // generator seed
    int32_t frame;      // wait-cursor frame, 0..13
    int32_t pad;
    int64_t lastSecond; // time of the last frame change, whole seconds
};

SharedData &shared();

// Lets go of the mapping; the next use maps the data of the current runtime directory.
void resetShared();

} // namespace kit
