// Library start-up and end, the animated wait cursor and the two sounds.
#include "kitcore.h"
#include "shared.h"
#include "vellkit.h"

#include "platform/feedback/feedback.h"

#include <QByteArray>
#include <QCursor>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>

#include <atomic>
#include <ctime>
#include <mutex>
#include <vector>

namespace kit {

namespace {

// Must equal the number of CUR images in the resources; frame 0 shows CUR1 and frame 13 shows
// CUR14.
constexpr int kFrames = 14;

std::mutex g_mutex;
std::vector<QCursor> g_cursors; // CUR1..CUR14, made once a GUI application runs

// Only the first letter of the name is looked at: 'C' picks the click, anything else the wind.
// Both are loaded on the first call, and one that cannot be opened stays empty, which makes play
// return 0.
const QByteArray &wave(const char *name)
{
    // The images live as long as the process: playback may outlast any caller.
    static const QByteArray click = [] {
        QFile f(QStringLiteral(":/vellkit/CLICK.wav"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    static const QByteArray wind = [] {
        QFile f(QStringLiteral(":/vellkit/WIND.wav"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    return name[0] == 'C' ? click : wind;
}

int16_t play(const char *name)
{
    const QByteArray &image = wave(name);
    if (image.isEmpty())
        return 0;
    return platform::feedback::playWave(std::as_bytes(std::span(image.constData(),
                                                                static_cast<std::size_t>(image.size()))))
               ? 1
               : 0;
}

// Pixmaps and cursors need a QGuiApplication, so a console program calling _WaitCursor still
// advances the shared frame but shows nothing.
void showFrame(int frame)
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return;
    std::lock_guard lock(g_mutex);
    if (g_cursors.empty()) {
        for (int i = 1; i <= kFrames; ++i) {
            QPixmap pixmap(QStringLiteral(":/vellkit/CUR%1.png").arg(i));
            g_cursors.emplace_back(pixmap, pixmap.width() / 2, pixmap.height() / 2);
        }
    }
    platform::feedback::setCursor(g_cursors[static_cast<std::size_t>(frame)]);
}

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

// Emptying the list is enough for a later start: showFrame loads the cursors again when it finds
// none.
extern "C" int16_t WEP(int16_t)
{
    std::lock_guard lock(kit::g_mutex);
    kit::g_cursors.clear();
    return 1;
}

extern "C" void _WaitCursor(void)
{
    kit::SharedData &data = kit::shared();
    std::atomic_ref<int64_t> last(data.lastSecond);
    const int64_t now = kit::nowSeconds();
    // If two processes both read 41 during second 42, one stores 42 and goes on; the other's
    // exchange fails and it returns, so the frame moves once.
    int64_t seen = last.load();
    // One frame a second, across every process that shares the animation.
    if (now <= seen || !last.compare_exchange_strong(seen, now))
        return;
    std::atomic_ref<int32_t> frame(data.frame);
    int32_t old = frame.load(), next;
    do {
        // Wraps from 13 to 0. On a failed exchange old is reloaded, so next is worked out afresh.
        next = (old + 1) % kit::kFrames;
    } while (!frame.compare_exchange_weak(old, next));
    kit::showFrame(next);
    platform::feedback::yield();
}

extern "C" int16_t _PlayClick(void)
{
    return kit::play("CLICK");
}

extern "C" int16_t _PlayWind(void)
{
    return kit::play("WIND");
}
