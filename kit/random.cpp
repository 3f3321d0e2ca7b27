// Park-Miller minimal standard generator (Schrage's decomposition), seed shared
// by every process using the library.
#include "kitcore.h"
#include "shared.h"
#include "vellkit.h"

#include <atomic>

namespace kit {

namespace {

int32_t step(int32_t seed)
{
    const int32_t hi = seed / 127773;
    const int32_t lo = seed % 127773;
    const int32_t t = 16807 * lo - 2836 * hi;
    return t > 0 ? t : t + 2147483647;
}

} // namespace

int32_t rndSeed()
{
    return std::atomic_ref<int32_t>(shared().seed).load();
}

} // namespace kit

extern "C" void _SetRndSeed(int32_t seed)
{
    std::atomic_ref<int32_t>(kit::shared().seed).store(seed % 2147483646 + 1);
}

extern "C" int32_t _Rnd(void)
{
    std::atomic_ref<int32_t> seed(kit::shared().seed);
    int32_t old = seed.load();
    int32_t next;
    do {
        next = kit::step(old);
    } while (!seed.compare_exchange_weak(old, next));
    return next;
}
