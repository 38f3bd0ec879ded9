#include "chantfade.h"

#include "heldpcm.h"
#include "playbackstream.h"
#include "sounddecoder.h"

#include <pulse/stream.h>
#include <pulse/timeval.h>

#include <algorithm>
#include <cmath>

namespace klb::chantfade {

namespace {

// Where the fade starts, past what is being heard: PulseAudio takes back what its sink has read
// ahead; on PipeWire it goes past what the server has read, which may be a whole cycle.
constexpr long long RewriteLeadUs = 60'000;
constexpr long long ReadLeadUs = 50'000;

} // namespace

void scale(char* pcm, std::size_t bytes, long long firstFrame, long long fadeFrames, bool in)
{
    auto* samples = reinterpret_cast<qint16*>(pcm);
    const std::size_t frames = bytes / SoundDecoder::BytesPerFrame;
    for (std::size_t i = 0; i < frames; ++i) {
        const long long at = firstFrame + (long long)i;
        if (at >= fadeFrames)
            return;
        const double rising = double(at + 1) / double(fadeFrames);
        const double gain = in ? rising : 1.0 - rising;
        for (int c = 0; c < SoundDecoder::Channels; ++c) {
            qint16& s = samples[i * SoundDecoder::Channels + std::size_t(c)];
            s = qint16(std::lround(s * gain));
        }
    }
}

long long writeOut(pa_stream* stream, const HeldPcm& held, bool serverRewinds)
{
    const pa_timing_info* timing = pa_stream_get_timing_info(stream);
    const pa_sample_spec* sampleFormat = pa_stream_get_sample_spec(stream);
    if (!timing || timing->write_index_corrupt || timing->read_index_corrupt)
        return -1;
    const auto bytesOf = [sampleFormat](long long us) {
        return (long long)pa_usec_to_bytes(pa_usec_t(us), sampleFormat);
    };
    // What is heard has moved on since the timing was taken, by as long as its answer took to come.
    // (Wall-clock time: a clock set meanwhile must not throw the fade far off.)
    const long long age = std::clamp((long long)pa_timeval_age(&timing->timestamp), 0LL, 200'000LL);
    const long long heard =
        std::max(0LL, (long long)timing->read_index - bytesOf((long long)timing->sink_usec) + bytesOf(age));
    long long from = heard + bytesOf(RewriteLeadUs);
    if (!serverRewinds)
        from = std::max(from, (long long)timing->read_index + bytesOf(ReadLeadUs));
    from -= from % SoundDecoder::BytesPerFrame;
    // The server's positions run ahead of ours by what was dropped in flushes.
    const long long offset = (long long)timing->write_index - held.written();
    const long long local = from - offset;
    const long long fadeFrames = FadeUs * sampleFormat->rate / 1'000'000;
    const long long rateBytes = (long long)pa_bytes_per_second(sampleFormat);
    QByteArray fade = held.since(local, fadeFrames * SoundDecoder::BytesPerFrame);
    if (fade.isEmpty())
        return -1;
    scale(fade.data(), std::size_t(fade.size()), 0, fadeFrames, false);
    if (pa_stream_write(stream, fade.constData(), std::size_t(fade.size()), nullptr, from, PA_SEEK_ABSOLUTE) < 0)
        return -1;
    // Silence over the rest of it, so that the stream still ends where it had been written.
    if (const long long left = held.written() - local - fade.size(); left > 0)
        (void)playbackstream::writeSilence(stream, std::size_t(left), 0, PA_SEEK_RELATIVE);
    return (from - heard) * 1'000'000 / rateBytes + FadeUs;
}

} // namespace klb::chantfade
