#include "platform/feedback/feedback.h"

#include "platform/base/paths.h"

#include <QCoreApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThread>


#include <cstring>
#include <string>

namespace platform::feedback {

namespace {

bool inGuiThread()
{
    QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread();
}

QGuiApplication *guiApp()
{
    return inGuiThread() ? qobject_cast<QGuiApplication *>(QCoreApplication::instance()) : nullptr;
}

void showCursor(const QCursor &cursor)
{
    if (!guiApp())
        return;
    // SetCursor replaces the cursor, it does not stack: keep one override at most.
    if (const QCursor *current = QGuiApplication::overrideCursor()) {
        if (cursor.shape() != Qt::BitmapCursor && current->shape() == cursor.shape())
            return;
        QGuiApplication::changeOverrideCursor(cursor);
    } else {
        QGuiApplication::setOverrideCursor(cursor);
    }
}

using PlayWave = bool (*)(const std::byte *wave, std::size_t size);

// Sound lives in a module of its own, loaded at the first sound: Qt Multimedia and the
// sound server's libraries cost every start of every program otherwise.
PlayWave soundModule()
{
    static const auto play =
        reinterpret_cast<PlayWave>(platform::moduleFunction("libvellorasound.so", "vellora_play_wave"));
    return play;
}

} // namespace

void yield()
{
    static QElapsedTimer last;
    if (!inGuiThread())
        return;
    if (last.isValid() && last.elapsed() < 5)
        return;
    last.start();
    QCoreApplication::processEvents();
}

void setWaitCursor() { showCursor(QCursor(Qt::WaitCursor)); }

void restoreCursor()
{
    if (!guiApp())
        return;
    while (QGuiApplication::overrideCursor())
        QGuiApplication::restoreOverrideCursor();
}

void setCursor(const QCursor &cursor) { showCursor(cursor); }

bool playWave(std::span<const std::byte> wave)
{
    if (!inGuiThread() || wave.size() < 12)
        return false;
    if (std::memcmp(wave.data(), "RIFF", 4) != 0 || std::memcmp(wave.data() + 8, "WAVE", 4) != 0)
        return false;
    const PlayWave play = soundModule();
    return play && play(wave.data(), wave.size());
}

} // namespace platform::feedback
