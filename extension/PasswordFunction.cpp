#include "PasswordFunction.h"

#include "vellkit.h"

#include <cstdlib>
#include <ctime>

std::string makePassword(const MouseSamples &samples, uint32_t tick, int length, std::string_view alphabet)
{
    _SetRndSeed(static_cast<int32_t>(tick));
    const int k = static_cast<int>(_Rnd() % 42);
    _SetRndSeed(static_cast<int32_t>(samples[static_cast<size_t>(k)]));
    std::string password;
    for (int i = 0; i < length; ++i) {
        const int skips = std::abs(static_cast<int>(samples[static_cast<size_t>(14 + i)]));
        for (int n = 0; n < skips; ++n)
            _Rnd();
        const int32_t r = _Rnd();
        password += alphabet[static_cast<size_t>(r) % alphabet.size()];
    }
    return password;
}

uint32_t tickCount()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint32_t>(static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u);
}
