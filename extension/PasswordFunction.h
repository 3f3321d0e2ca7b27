// The password of the Password Generator from its mouse samples, through the
// kit's generator: pure, so it can be checked against values computed apart.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

inline constexpr int kSampleCount = 43;
using MouseSamples = std::array<int16_t, kSampleCount>;

inline constexpr const char *kDefaultAlphabet = "!#$&*+:?@=~1234567890ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Seeds with `tick`, picks the sample that seeds the password, and draws `length`
// characters of `alphabet` (not empty).
std::string makePassword(const MouseSamples &samples, uint32_t tick, int length, std::string_view alphabet);

// Milliseconds of a monotonic clock, as GetTickCount.
uint32_t tickCount();
