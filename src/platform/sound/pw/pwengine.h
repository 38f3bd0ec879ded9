#pragma once

#include "soundoutput.h"

#include <QHash>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QTimer>

#include <memory>
#include <string>

namespace klb {

class Mailbox;
template <class Engine>
class EnginePlayer;
class PwConnection;
class PwMixer;
struct DecodedSound;

// Plays the app's sounds as a native PipeWire client: one stream of its own mixing the chant, the knocks
// and the bell, filled on PipeWire's real-time thread. Sounds are decoded on a worker thread; the players'
// calls hand them to the mixer without waiting. The stream runs only while something sounds.
//
// Destroy it before the QCoreApplication.
class PwEngine final : public QObject, public SoundOutput {
    Q_OBJECT
public:
    // remote: the server's socket, empty for the default one.
    explicit PwEngine(const QString& remote = {}, QObject* parent = nullptr);
    ~PwEngine() override;

    std::unique_ptr<SoundPlayer> createPlayer() override;
    void warmUp() override;
    void onAvailability(AvailabilityHandler handler) override;

    // The stream is paused and nothing sounds: an idle app costs the graph nothing. For tests.
    bool isIdle() const;
    // Frames written to the stream in all, and of them the loops' (for tests and the bench).
    quint64 framesWritten() const;
    quint64 loopFramesWritten() const;
    // The frames the graph's last cycle asked of the stream: small for a few seconds after a knock. For tests.
    quint32 cycleFrames() const;

private:
    friend class EnginePlayer<PwEngine>;

    // From the players.
    // Every sound is decoded whole, looping or not.
    void prepare(const QString& assetName, bool looping);
    void playOnce(const QString& assetName);
    void playLoop(const void* owner, const QString& assetName);
    void stop(const void* owner);
    void setVolume(bool looping, int percent);

    // The sound when decoded; else asks for it and returns null.
    const DecodedSound* sound(const QString& assetName);
    void decoded(const QString& assetName, const std::shared_ptr<DecodedSound>& sound);
    void sounding();
    void checkQuiet();
    void reachable(bool available);
    // A connection not yet opened, its loss reported to the UI thread.
    std::unique_ptr<PwConnection> makeConnection();
    void lost();
    void retry();

    std::unique_ptr<PwMixer> m_mixer;
    std::string m_remote;
    std::unique_ptr<PwConnection> m_connection;
    Mailbox* m_replies;
    QThreadPool m_decoders;
    // Decoded sounds stay until the stream is gone: the real-time thread may be reading any of them.
    QHash<QString, std::shared_ptr<DecodedSound>> m_sounds;
    QHash<QString, bool> m_decoding;
    QHash<QString, int> m_knocksWaiting;
    QHash<const void*, QString> m_loopsWaiting;
    QTimer m_quiet;
    QTimer m_retry;
    QTimer m_knocking;
    int m_retryMs = 0;
    bool m_saidFull = false;
    int m_quietTicks = 0;
    bool m_warm = false;
    bool m_available = true;
    AvailabilityHandler m_availability;
};

} // namespace klb
