#pragma once

#include "audiothread.h"
#include "chantsource.h"
#include "heldpcm.h"
#include "streamvolume.h"

#include <QByteArray>
#include <QString>

#include <functional>

struct pa_context;
struct pa_operation;
struct pa_stream;

namespace klb {

// The chant on the audio thread: its source (ChantSource) written piece by piece as the server asks
// for more, into a stream with a long buffer, so that app and server wake a few times a second at
// most. It fades in at the start; a stop fades out over what the server already holds and then
// drops the rest, at once and without a click.
class ChantFeeder final {
public:
    ChantFeeder(AudioThread& thread, std::function<void(const QString&)> say);
    ~ChantFeeder();
    ChantFeeder(const ChantFeeder&) = delete;
    ChantFeeder& operator=(const ChantFeeder&) = delete;

    // serverRewinds: the server is PulseAudio, which can rewind and rewrite what it holds.
    void attach(pa_context* context, bool serverRewinds);
    // The connection is gone; a playing chant starts again from its beginning on the next attach.
    void detach();

    // mp3 must stay valid while it plays (an asset).
    // While a stop fades out, the one asked for last starts once it has.
    void play(const QString& name, const QByteArray& mp3);
    void stop();
    // The sound playing, or the last one played.
    const QString& name() const { return m_source.name(); }
    // Where the sound of that name is kept decoded: played from there from its next round on.
    void useKept(const QString& name, const QString& path) { m_source.useKept(name, path); }
    // The chant's volume on the server, now and on its next stream.
    void setVolume(int percent);
    // True while it plays or is about to: the connection should come back for it.
    bool wanted() const { return m_state == State::starting || m_state == State::playing || m_restart; }
    bool idle() const;

private:
    enum class State { off, starting, playing, fading };

    void open();
    void closeStream();
    void start();
    void fill(std::size_t bytes);
    void sent();
    void fitBuffer();
    bool wantsLongBuffer() const;
    void fadeOut();
    void rest();

    std::function<void(const QString&)> m_say;
    pa_context* m_context = nullptr;
    bool m_serverRewinds = true;
    pa_stream* m_stream = nullptr;
    StreamVolume m_volume;
    bool m_corked = true;
    bool m_long = false; // the stream has the long buffer
    State m_state = State::off;
    bool m_restart = false;
    // What the restart plays.
    QString m_nextName;
    QByteArray m_nextSound;
    bool m_timing = false;           // a timing update for the fade is on its way
    pa_operation* m_drain = nullptr; // waiting for a piece to be sent before the next

    ChantSource m_source;
    long long m_fadeInLeft = 0;

    // What the server may still hold, by the stream's write position, for the fade to be written over.
    HeldPcm m_held;
    LoopTimer m_rest;
};

} // namespace klb
