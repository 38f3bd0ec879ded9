#pragma once
// The decoded sounds of the native PipeWire probe: interleaved 16-bit stereo.
#include <cstdint>
#include <vector>

namespace pwbench {

constexpr uint32_t Channels = 2;
constexpr uint32_t Stride = Channels * sizeof(int16_t);

int64_t nowNs();

struct Pcm {
    std::vector<int16_t> samples; // interleaved stereo
    uint32_t rate = 0;
    int sourceChannels = 0;
    uint32_t frames() const { return uint32_t(samples.size() / Channels); }
};

bool decode(const char* path, Pcm& pcm);
// Linear interpolation: good enough to take the resampler out of a CPU figure, not for listening.
Pcm resample(const Pcm& in, uint32_t rate);
bool writeWav(const char* path, const Pcm& pcm);

} // namespace pwbench
