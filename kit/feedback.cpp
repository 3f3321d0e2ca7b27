// Library start-up and end, the animated wait cursor and the two sounds.
#include "desktop.h"
#include "kitcore.h"
#include "shared.h"
#include "vellkit.h"

#include <atomic>
#include <ctime>

namespace kit {

namespace {

// Must equal the number of CUR images in the resources; frame 0 shows CUR1 and frame 13 shows
// CUR14.
constexpr int kFrames = 14;

// The monotonic clock does not jump when the system time is set, and its values can be compared
// between processes on one machine.
int64_t nowSeconds()
{
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec;
}

} // namespace

int waitCursorFrame()
{
    return std::atomic_ref<int32_t>(shared().frame).load();
}

} // namespace kit

extern "C" int16_t WEP(int16_t)
{
    kit::releaseDesktop();
    return 1;
}

extern "C" void _WaitCursor(void)
{
    kit::SharedData &data = kit::shared();
    std::atomic_ref<int64_t> last(data.lastSecond);
    const int64_t now = kit::nowSeconds();
    int64_t seen = last.load();
    // One frame a second, across every process that shares the animation.
    if (now <= seen || !last.compare_exchange_strong(seen, now))
        return;
    std::atomic_ref<int32_t> frame(data.frame);
    int32_t old = frame.load(), next;
    do {
        next = (old + 1) % kit::kFrames;
    } while (!frame.compare_exchange_weak(old, next));
    kit::showWaitFrame(next);
    kit::yield();
}

extern "C" int16_t _PlayClick(void)
{
    return kit::playSound(kit::Sound::Click) ? 1 : 0;
}

extern "C" int16_t _PlayWind(void)
{
    return kit::playSound(kit::Sound::Wind) ? 1 : 0;
}
