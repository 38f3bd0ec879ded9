#pragma once

#include "mp3decoder.h"
#include "soundplayer.h"

#include <QAudioFormat>
#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>

#include <array>
#include <memory>
#include <thread>
#include <vector>

class QAudioSink;
class QIODevice;

namespace klb {

class EngineSoundPlayer;

// Plays the app's sounds with the least delay the sound server allows. Every sound is decoded to
// PCM once; a one-shot sound goes whole into the next free voice of a small pool of push-mode sinks,
// so overlapping plays never cut each other off; a looping sound has a sink of its own that is fed
// round and round. Streams are open only while they sound, and nothing ticks while nothing sounds.
//
// Without a sound server or output device it says so once and stays silent, trying again now and
// then when asked to play. Destroy it before the QCoreApplication.
class AudioEngine final : public QObject {
    Q_OBJECT
public:
    static constexpr int VoiceCount = 6;
    static constexpr int SampleRate = 48000;

    explicit AudioEngine(QObject* parent = nullptr);
    ~AudioEngine() override;

    // A player that outlives the engine does nothing.
    std::unique_ptr<SoundPlayer> createPlayer();

    // Checks the output and decodes what the players made so far will need, the looping sounds off
    // the UI thread. Call it once the first frame is shown; without it all happens on first play.
    void warmUp();

    // True when no timer runs and no stream is open: an idle app costs itself and the server nothing.
    bool isIdle() const;

private:
    friend class EngineSoundPlayer;
    using Sound = std::shared_ptr<const Mp3Decoder::Result>;

    struct Output {
        QAudioSink* sink = nullptr;
        QIODevice* io = nullptr; // while a stream is open
    };
    struct Voice {
        Output out;
        Sound sound;
        const void* owner = nullptr;
        qsizetype written = 0;
        qint64 startedAt = 0;
        qint64 freeAt = 0;  // the server has taken it all
        qint64 closeAt = 0; // and surely played it
    };
    struct Loop {
        Output out;
        Sound sound;
        const void* owner = nullptr;
        QString wanted; // the asset to loop, even while it is still being decoded
        qsizetype position = 0;
        bool playing = false;
    };

    // From the players.
    void prepare(const QString& assetName, bool looping);
    void playOnce(const void* owner, const QString& assetName);
    void playLoop(const void* owner, const QString& assetName);
    void stop(const void* owner);

    Sound soundNow(const QString& assetName);
    void decodeInBackground(const QString& assetName);
    void decoded(const QString& assetName, const Sound& sound);
    bool usable(const Sound& sound, const QString& assetName);

    bool ensureOutputs();
    void create(Output& out, int bufferMs);
    bool wake(Output& out);
    void close(Output& out);
    void discard(Output& out, bool now);
    void lose(const QString& why);
    void watch(QAudioSink* sink);

    Voice& pickVoice(qint64 now);
    void startLoop();
    void feed();
    void feedLoop();
    void writeVoice(Voice& voice);
    void keepFeeding(bool knocks);

    QAudioFormat m_format;
    QElapsedTimer m_clock;
    QTimer m_feed;
    std::array<Voice, VoiceCount> m_voices;
    Loop m_loop;
    bool m_outputOk = false;
    bool m_outputTried = false;
    bool m_outputReported = false;
    qint64 m_retryAt = 0;
    bool m_warm = false;
    bool m_closing = false;

    QHash<QString, bool> m_wanted; // asset -> looping
    QHash<QString, Sound> m_sounds;
    QSet<QString> m_broken;
    QSet<QString> m_decoding;
    std::vector<std::thread> m_decoders;
};

} // namespace klb
