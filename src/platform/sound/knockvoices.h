#pragma once

#include "audiothread.h"
#include "streamvolume.h"

#include <QByteArray>

#include <array>
#include <cstddef>
#include <memory>

struct pa_context;
struct pa_stream;

namespace klb {

// A decoded one-shot sound: 16-bit stereo PCM at its rate.
struct Pcm {
    QByteArray data;
    int rate = 0;
};

// The knocks, on the audio thread: a small pool of streams made once per connection and kept corked
// while silent, so that a knock is one write and one uncork, overlapping knocks each have a stream of
// their own, and an idle pool costs neither the app nor the server anything. On PipeWire a voice stays
// uncorked a few seconds after its knock and takes the next one with a write alone: there every uncork
// changes the server's graph, which costs it more than the quiet stream and may drop a cycle.
class KnockVoices final {
public:
    static constexpr int Count = 6;

    explicit KnockVoices(AudioThread& thread);
    ~KnockVoices();
    KnockVoices(const KnockVoices&) = delete;
    KnockVoices& operator=(const KnockVoices&) = delete;

    // Makes the streams for sounds at this rate. serverRewinds: the server is PulseAudio, which can rewind
    // and rewrite what it holds.
    void attach(pa_context* context, int rate, bool serverRewinds);
    // The connection is gone: so are the streams.
    void detach();
    int rate() const { return m_rate; }
    bool serverRewinds() const { return m_serverRewinds; }

    // A knock already playing rings out: it is short, and a cut would click. One that comes before
    // the streams are ready, right after start or a reconnect, sounds as soon as they are, if still soon.
    void play(const std::shared_ptr<const Pcm>& sound);
    // No stream sounds or is about to.
    bool idle() const;
    // Every voice's volume on the server, now and on the streams made later.
    void setVolume(int percent);

private:
    struct Voice {
        pa_stream* stream = nullptr;
        bool corked = true;
        long long startedAt = 0;
        long long freeAt = 0; // the server has read all of it
        std::unique_ptr<LoopTimer> rest;
    };

    Voice* pick(long long now);
    void streamReady();
    void silence(Voice& voice);

    pa_context* m_context = nullptr;
    int m_rate = 0;
    bool m_serverRewinds = true;
    std::size_t m_leadInBytes = 0; // silence ahead of a knock from a corked stream on PipeWire
    std::array<Voice, Count> m_voices;
    StreamVolume m_volume;
    std::shared_ptr<const Pcm> m_waiting; // a knock that found no stream ready
    long long m_waitingSince = 0;
};

} // namespace klb
