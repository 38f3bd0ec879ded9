#pragma once

#include "soundoutput.h"

#include <QHash>
#include <QObject>
#include <QString>

#include <memory>

namespace klb {

class Mailbox;
template <class Engine>
class EnginePlayer;

class AudioThread;
class LoopKeeper;
class SoundSession;

// Plays the app's sounds as a native client of the desktop's sound server (PulseAudio, or PipeWire
// through its PulseAudio service). The players' calls only hand work to the audio thread, so none of
// them waits for the server; a server that is missing or goes away is said once on the console,
// tried again with a growing pause, and said once more when it is back.
//
// Destroy it before the QCoreApplication.
class AudioEngine final : public QObject, public SoundOutput {
    Q_OBJECT
public:
    // Looping sounds are kept decoded in cacheDir, when one is given.
    explicit AudioEngine(const QString& cacheDir = {}, QObject* parent = nullptr);
    ~AudioEngine() override;

    std::unique_ptr<SoundPlayer> createPlayer() override;
    void warmUp() override;
    void onAvailability(AvailabilityHandler handler) override;

    // Nothing sounds or is about to, and no retry is waiting: an idle app costs itself and the
    // server nothing. Waits for the audio thread; for tests and benchmarks.
    bool isIdle() const;

private:
    friend class EnginePlayer<AudioEngine>;

    // From the players.
    void prepare(const QString& assetName, bool looping);
    void playOnce(const QString& assetName);
    void playLoop(const void* owner, const QString& assetName);
    void stop(const void* owner);
    void setVolume(bool looping, int percent);
    void reachable(bool available);

    std::unique_ptr<AudioThread> m_thread;
    // What the audio thread tells the UI thread.
    Mailbox* m_replies;
    std::unique_ptr<SoundSession> m_session; // used on the audio thread only
    std::unique_ptr<LoopKeeper> m_keeper;
    QHash<QString, bool> m_wanted; // asset -> looping
    bool m_warm = false;
    bool m_available = true;
    AvailabilityHandler m_availability;
};

} // namespace klb
