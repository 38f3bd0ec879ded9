#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace klb {

// A sound decoded whole to interleaved 16-bit stereo at the stream's rate. Once handed to the mixer it is
// neither changed nor freed until the stream is gone.
struct DecodedSound {
    std::vector<std::int16_t> samples;
    std::size_t frames() const { return samples.size() / 2; }
};

} // namespace klb
