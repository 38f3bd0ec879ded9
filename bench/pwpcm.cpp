/*
 * Turns a sound file into 16-bit stereo samples in memory, changes their rate and writes them out
 * as a WAV file, with a monotonic clock beside it for timing. Samples stay interleaved throughout,
 * so frame f starts at index f * Channels. decode() appends to the samples it is given and sets
 * the rate last, so it wants an empty Pcm; resample() and writeWav() only read theirs.
 */
#include "pwpcm.h"

#include <sndfile.h>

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

bool decode(const char* path, Pcm& pcm)
{
    SF_INFO info{};
    SNDFILE* file = sf_open(path, SFM_READ, &info);
    if (!file || info.channels <= 0) {
        std::fprintf(stderr, "pwnative: cannot decode %s: %s\n", path, sf_strerror(file));
        if (file)
            sf_close(file);
        return false;
    }
    // A mono file comes out as two equal channels, as the streams want; rounded as the app's decoder does.
    std::vector<float> chunk(4096 * std::size_t(info.channels));
    for (;;) {
        const sf_count_t got = sf_readf_float(file, chunk.data(), 4096);
        if (got <= 0)
            break;
        for (sf_count_t i = 0; i < got; ++i) {
            const float* frame = chunk.data() + i * info.channels;
            for (uint32_t c = 0; c < Channels; ++c) {
                const float v = frame[info.channels > 1 ? c : 0] * 32768.0F;
                // Full scale 1.0 scales to 32768, one more than int16_t holds, so it is clamped to
                // 32767 before the cast.
                pcm.samples.push_back(int16_t(std::clamp<long>(std::lrintf(v), -32768, 32767)));
            }
        }
    }
    pcm.rate = uint32_t(info.samplerate);
    pcm.sourceChannels = info.channels;
    sf_close(file);
    return pcm.frames() > 0;
}

Pcm resample(const Pcm& in, uint32_t rate)
{
    if (rate == in.rate)
        return in;
    Pcm out;
    out.rate = rate;
    out.sourceChannels = in.sourceChannels;
    // Widened to 64 bits before the product: ten seconds at 48000 is 480000 frames, and times
    // 48000 that no longer fits 32 bits.
    const uint64_t frames = uint64_t(in.frames()) * rate / in.rate;
    out.samples.resize(frames * Channels);
    for (uint64_t f = 0; f < frames; ++f) {
        const double at = double(f) * in.rate / rate;
        const uint64_t i = uint64_t(at);
        const double w = at - double(i);
        // The last frame has no right neighbour and is blended with itself.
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
    // The size counts what follows this field: 4 bytes of WAVE, 24 of the fmt chunk, 8 of the data
    // chunk's head, then the samples.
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
