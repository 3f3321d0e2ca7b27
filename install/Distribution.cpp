/*
 * Compiles the generated file table in and exposes it as a read-only view.
 */
#include "Distribution.h"

namespace install {

namespace {

constexpr DistFile kFiles[] = {
#include "distribution.inc"
};

} // namespace

std::span<const DistFile> distribution() { return kFiles; }

} // namespace install
