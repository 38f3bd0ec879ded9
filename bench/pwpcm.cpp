/*
 * Decodes a compressed sound into interleaved 16-bit stereo, moves it to another sample rate and
 * writes it out as WAV, with a monotonic nanosecond clock beside it. The sound travels in a Pcm:
 * decode fills one, resample returns a new one and leaves its input alone, and writeWav only
 * reads.
 */
#include "pwpcm.h"

#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace pwbench {

int64_t nowNs()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// Appends to pcm.samples without clearing them, so the caller passes an empty Pcm. A file that
// decodes to no frames counts as a failure too.
bool decode(const char* path, Pcm& pcm)
{
    mpg123_init(); // a no-op since 1.27, needed before
    int err = MPG123_OK;
    mpg123_handle* mh = mpg123_new(nullptr, &err);
    if (!mh)
        return false;
    // A mono file comes out as two equal channels, as the streams want.
    mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_FORCE_STEREO, 0);
    long rate = 0;
    int channels = 0, encoding = 0;
    bool ok = mpg123_open(mh, path) == MPG123_OK && mpg123_getformat(mh, &rate, &channels, &encoding) == MPG123_OK;
    if (ok) {
        // Clears the formats the handle would accept by default, so that the file's own rate in
        // 16-bit stereo is the only output left. The cast to int16_t below relies on that.
        mpg123_format_none(mh);
        ok = mpg123_format(mh, rate, MPG123_STEREO, MPG123_ENC_SIGNED_16) == MPG123_OK;
    }
    unsigned char chunk[16384];
    while (ok) {
        size_t got = 0;
        const int r = mpg123_read(mh, chunk, sizeof chunk, &got);
        const auto* s = reinterpret_cast<const int16_t*>(chunk);
        // Stored before the result is looked at, because a read that ends the file or reports a
        // format may still carry samples.
        pcm.samples.insert(pcm.samples.end(), s, s + got / sizeof(int16_t));
        if (r == MPG123_DONE)
            break;
        if (r != MPG123_OK && r != MPG123_NEW_FORMAT)
            ok = false;
    }
    if (!ok)
        std::fprintf(stderr, "pwnative: cannot decode %s: %s\n", path, mpg123_strerror(mh));
    pcm.rate = uint32_t(rate);
    pcm.sourceChannels = channels;
    mpg123_close(mh);
    mpg123_delete(mh);
    return ok && pcm.frames() > 0;
}

Pcm resample(const Pcm& in, uint32_t rate)
{
    if (rate == in.rate)
        return in;
    Pcm out;
    out.rate = rate;
    out.sourceChannels = in.sourceChannels;
    const uint64_t frames = uint64_t(in.frames()) * rate / in.rate;
    out.samples.resize(frames * Channels);
    for (uint64_t f = 0; f < frames; ++f) {
        // The place in the input that this output frame falls on. From 44100 to 48000, frame 160
        // lands on 147 exactly, and frame 1 on 0.91875, which mixes about 8% of frame 0 with 92%
        // of frame 1.
        const double at = double(f) * in.rate / rate;
        const uint64_t i = uint64_t(at);
        const double w = at - double(i);
        // The last input frame has no successor and is blended with itself.
        const uint64_t j = std::min<uint64_t>(i + 1, in.frames() - 1);
        for (uint32_t c = 0; c < Channels; ++c) {
            const double v = (1 - w) * in.samples[i * Channels + c] + w * in.samples[j * Channels + c];
            out.samples[f * Channels + c] = int16_t(std::lround(std::clamp(v, -32768.0, 32767.0)));
        }
    }
    return out;
}

bool writeWav(const char* path, const Pcm& pcm)
{
    FILE* f = std::fopen(path, "wb");
    if (!f)
        return false;
    const uint32_t data = uint32_t(pcm.samples.size() * sizeof(int16_t));
    auto u32 = [&](uint32_t v) { std::fwrite(&v, 4, 1, f); };
    auto u16 = [&](uint16_t v) { std::fwrite(&v, 2, 1, f); };
    std::fwrite("RIFF", 1, 4, f);
    // The RIFF size leaves out its own eight bytes: 36 bytes of header follow it, then the
    // samples.
    u32(36 + data);
    std::fwrite("WAVEfmt ", 1, 8, f);
    u32(16);
    u16(1);
    u16(Channels);
    u32(pcm.rate);
    u32(pcm.rate * Stride);
    u16(Stride);
    u16(16);
    std::fwrite("data", 1, 4, f);
    u32(data);
    std::fwrite(pcm.samples.data(), 1, data, f);
    return std::fclose(f) == 0;
}

} // namespace pwbench
