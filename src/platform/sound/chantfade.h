#pragma once

#include <cstddef>

struct pa_stream;

namespace klb {

class HeldPcm;

// The chant's fades: in as it starts, out over what the server holds as it stops, so it never clicks.
namespace chantfade {

constexpr long long FadeUs = 15'000;

// Scales bytes of PCM whose first frame is firstFrame of a fade of fadeFrames, rising from silence
// (in) or falling to it (out); what lies past the fade's end is left as it is.
void scale(char* pcm, std::size_t bytes, long long firstFrame, long long fadeFrames, bool in);

// Writes a fade-out over what the stream holds, from a little past what is heard now, and silence
// after it up to where the stream had been written. Returns how long until the fade has been heard
// (µs), or -1 when it could not be written.
long long writeOut(pa_stream* stream, const HeldPcm& held, bool serverRewinds);

} // namespace chantfade

} // namespace klb
