#include "platform/feedback/feedback.h"

#include "platform/base/paths.h"

#include <QCoreApplication>
#include <QCursor>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QHashFunctions>
#include <QAudioDevice>
#include <QMediaDevices>
#include <QSoundEffect>
#include <QTemporaryFile>
#include <QThread>
#include <QUrl>

#include <QPointer>

#include <cstring>
#include <map>
#include <memory>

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

void dropMessage(QtMsgType, const QMessageLogContext &, const QString &) {}

// Whether there is anything to play on. Without an audio device sound is simply off:
// the sound server's failure to connect, which the probe prints, is not shown.
bool audioAvailable()
{
    static const bool available = [] {
        const QtMessageHandler previous = qInstallMessageHandler(dropMessage);
        const bool any = !QMediaDevices::audioOutputs().isEmpty();
        qInstallMessageHandler(previous);
        return any;
    }();
    return available;
}

// One sound effect per image, each with the WAV file it plays from. Owned by the
// application object, so that they go before it does.
class SoundCache : public QObject {
public:
    using QObject::QObject;

    QSoundEffect *effectFor(std::span<const std::byte> wave)
    {
        // Keyed by content: a caller's buffer may later hold another image.
        auto key = std::make_pair(qHashBits(wave.data(), wave.size()), wave.size());
        auto it = sounds_.find(key);
        if (it != sounds_.end())
            return it->second.effect;
        auto file = std::make_unique<QTemporaryFile>(
            QString::fromStdString(runtimeDirectory()) + "/sound-XXXXXX.wav");
        if (!file->open())
            return nullptr;
        if (file->write(reinterpret_cast<const char *>(wave.data()), static_cast<qint64>(wave.size()))
                != static_cast<qint64>(wave.size())
            || !file->flush())
            return nullptr;
        auto *effect = new QSoundEffect(this);
        effect->setSource(QUrl::fromLocalFile(file->fileName()));
        sounds_[key] = {std::move(file), effect};
        return effect;
    }

private:
    struct Sound { std::unique_ptr<QTemporaryFile> file; QSoundEffect *effect; };
    std::map<std::pair<size_t, size_t>, Sound> sounds_;
};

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
    if (!audioAvailable())
        return false;
    static QPointer<SoundCache> cache;
    if (!cache)
        cache = new SoundCache(QCoreApplication::instance());
    QSoundEffect *effect = cache->effectFor(wave);
    if (!effect)
        return false;
    // Asynchronous: the end of playback is never waited for (without an audio
    // device it is never signalled).
    effect->stop();
    effect->play();
    return true;
}

} // namespace platform::feedback
