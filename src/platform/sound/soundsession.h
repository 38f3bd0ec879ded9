#pragma once

#include "audiothread.h"
#include "chantfeeder.h"
#include "knockvoices.h"
#include "pulseconnection.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <memory>

namespace klb {

// The audio thread's half of the engine: what the players asked for, carried out on the one
// connection, its knock voices and the chant. Every call is made on the audio thread.
class SoundSession final {
public:
    // reachable is told, on the audio thread, each time the sound server is lost or back.
    explicit SoundSession(AudioThread& thread, std::function<void(bool)> reachable = {});
    ~SoundSession();
    SoundSession(const SoundSession&) = delete;
    SoundSession& operator=(const SoundSession&) = delete;

    // Connects, and decodes the one-shot sounds now rather than at their first play.
    void warmUp(const QStringList& oneShots);
    void knock(const QString& assetName);
    void loop(const void* owner, const QString& assetName);
    void stop(const void* owner);
    // The one-shot sounds share their voices, and so a volume.
    void setVolume(bool looping, int percent);
    // A looping sound has been decoded and kept there.
    void useKept(const QString& assetName, const QString& path) { m_chant.useKept(assetName, path); }
    // Nothing sounds, nothing is on its way, no retry is waiting.
    bool idle() const;
    void close();

private:
    std::shared_ptr<const Pcm> decoded(const QString& assetName);
    void connected(pa_context* context, bool serverRewinds);
    void lost();

    AudioThread& m_thread;
    PulseConnection m_connection;
    KnockVoices m_voices;
    ChantFeeder m_chant;
    const void* m_loopOwner = nullptr;
    // The chant's sound, read once: an asset's bytes lie in the binary, a file's are held here.
    QString m_loopName;
    QByteArray m_loopSound;
    // A chant that another player's took over, to go on when that one stops.
    struct Displaced {
        const void* owner = nullptr;
        QString name;
    };
    Displaced m_displaced;
    QHash<QString, std::shared_ptr<const Pcm>> m_sounds;
    QSet<QString> m_broken;
    std::uint64_t m_knockBatch = 0; // the batch of jobs that played m_knocked
    QString m_knocked;
};

} // namespace klb
