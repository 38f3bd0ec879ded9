#pragma once

#include <pulse/def.h>
#include <pulse/stream.h>

#include <cstddef>
#include <cstdint>
#include <memory>

struct pa_context;
struct pa_operation;

namespace klb {

class StreamVolume;

// What the knock voices and the chant do alike with a playback stream of the app's 16-bit stereo PCM,
// on the audio thread: connect it corked, named in the desktop's mixer; let it go; write to it
// without a copy.
namespace playbackstream {

pa_sample_spec format(int rate);

struct Setup {
    const char* name; // as the mixer shows it
    const char* role; // PA_PROP_MEDIA_ROLE: "event", "music"
    pa_sample_spec format;
    pa_buffer_attr buffer;
    pa_stream_notify_cb_t stateChanged;
    pa_stream_request_cb_t wantsMore; // may be null
    void* self;                       // handed to both
};

// A stream connected corked with the volume said now, or null when the connection cannot make one.
pa_stream* connect(pa_context* context, const Setup& setup, const StreamVolume& volume);
// Disconnects and lets go of it, its callbacks first, so none comes afterwards; null after.
void disconnect(pa_stream*& stream);

// Lets go of an operation whose answer no one waits for.
void done(pa_operation* op);

// Writes size bytes that owner keeps alive: libpulse sends them from where they lie and lets go of
// its hold on owner once they are sent, so a sound written many times is held once.
int writeHeld(pa_stream* stream, const char* data, std::size_t size, const std::shared_ptr<const void>& owner,
              std::int64_t offset, pa_seek_mode_t seek);
// Writes silence, from pages of zeros that cost no memory.
int writeSilence(pa_stream* stream, std::size_t bytes, std::int64_t offset, pa_seek_mode_t seek);

} // namespace playbackstream

} // namespace klb
