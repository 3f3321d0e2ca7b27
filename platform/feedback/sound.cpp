// libvellorasound.so: playback of WAVE images with Qt Multimedia, loaded by
// platform::feedback at the first sound.
#include "platform/base/paths.h"

#include <QAudioDevice>
#include <QCoreApplication>
#include <QHashFunctions>
#include <QMediaDevices>
#include <QPointer>
#include <QSoundEffect>
#include <QTemporaryFile>
#include <QUrl>

#include <cstddef>
#include <map>
#include <memory>
#include <span>

namespace {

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
            QString::fromStdString(platform::runtimeDirectory()) + "/sound-XXXXXX.wav");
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

// A complete RIFF WAVE image, checked by the caller, in the GUI thread.
extern "C" __attribute__((visibility("default"))) bool vellora_play_wave(const std::byte *wave, std::size_t size)
{
    // Without an audio device sound is off: nothing fails.
    if (!audioAvailable())
        return true;
    static QPointer<SoundCache> cache;
    if (!cache)
        cache = new SoundCache(QCoreApplication::instance());
    QSoundEffect *effect = cache->effectFor(std::span(wave, size));
    if (!effect)
        return false;
    // Asynchronous: the end of playback is never waited for (without an audio
    // device it is never signalled).
    effect->stop();
    effect->play();
    return true;
}
