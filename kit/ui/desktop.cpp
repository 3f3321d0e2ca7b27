// libvellkitui.so: the kit's boxes, cursors, sounds and yield on the Qt desktop.
// Linked by the programs with windows; the kit finds the table below by its name.
#include "desktop.h"

#include "platform/dialogs/dialogs.h"
#include "platform/feedback/feedback.h"
#include "platform/images/images.h"

#include <QByteArray>
#include <QCursor>
#include <QFile>
#include <QGuiApplication>
#include <QPixmap>

#include <mutex>
#include <vector>

namespace {

constexpr int kFrames = 14;

std::mutex g_mutex;
std::vector<QCursor> g_cursors; // CUR1..CUR14, made once a GUI application runs

QByteArray readResource(const QString &name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool canAsk() { return platform::dialogs::canAsk(); }

int askBox(std::string_view text, std::string_view caption, platform::dialogs::Icon icon,
           platform::dialogs::Buttons buttons, platform::dialogs::Answer byDefault)
{
    return platform::dialogs::askBox(nullptr, text, caption, icon, buttons, byDefault);
}

void beep() { platform::dialogs::messageBeep(); }

void yield() { platform::feedback::yield(); }

void showWaitFrame(int frame)
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()) || frame < 0 || frame >= kFrames)
        return;
    std::lock_guard lock(g_mutex);
    if (g_cursors.empty()) {
        for (int i = 1; i <= kFrames; ++i) {
            const QPixmap pixmap = platform::images::loadPng(QStringLiteral(":/vellkit/CUR%1.png").arg(i));
            g_cursors.emplace_back(pixmap, pixmap.width() / 2, pixmap.height() / 2);
        }
    }
    platform::feedback::setCursor(g_cursors[static_cast<std::size_t>(frame)]);
}

bool playSound(kit::Sound sound)
{
    // The images live as long as the process: playback may outlast any caller.
    static const QByteArray click = readResource(QStringLiteral(":/vellkit/CLICK.wav"));
    static const QByteArray wind = readResource(QStringLiteral(":/vellkit/WIND.wav"));
    const QByteArray &image = sound == kit::Sound::Click ? click : wind;
    if (image.isEmpty())
        return false;
    return platform::feedback::playWave(
        std::as_bytes(std::span(image.constData(), static_cast<std::size_t>(image.size()))));
}

void release()
{
    std::lock_guard lock(g_mutex);
    g_cursors.clear();
}

} // namespace

extern "C" __attribute__((visibility("default"))) const kit::Desktop vellkit_desktop{
    canAsk, askBox, beep, yield, showWaitFrame, playSound, release,
};
