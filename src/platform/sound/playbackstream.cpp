#include "playbackstream.h"

#include "sounddecoder.h"
#include "streamvolume.h"

#include <pulse/context.h>
#include <pulse/operation.h>
#include <pulse/proplist.h>
#include <pulse/volume.h>

#include <algorithm>

namespace klb::playbackstream {

namespace {

// libpulse sends a block in pieces of its pool's block size (64 KiB), each with the block's own seek: a
// longer one written at the read position would have each piece land there, over the one before. So
// what is written goes in pieces below that, the first where it was asked and each after it behind.
constexpr std::size_t PieceBytes = 32768;

// Not const, so that it lies in zero pages that cost no memory when only read, rather than in the
// module's file, whose pages would count once read. Without shared memory libpulse sends a block
// handed with a free callback from where it lies.
char silence[PieceBytes] = {};

} // namespace

pa_sample_spec format(int rate)
{
    return {PA_SAMPLE_S16LE, std::uint32_t(rate), SoundDecoder::Channels};
}

pa_stream* connect(pa_context* context, const Setup& setup, const StreamVolume& volume)
{
    pa_proplist* props = pa_proplist_new();
    pa_proplist_sets(props, PA_PROP_MEDIA_ROLE, setup.role);
    pa_proplist_sets(props, PA_PROP_MEDIA_NAME, setup.name);
    pa_stream* stream = pa_stream_new_with_proplist(context, setup.name, &setup.format, nullptr, props);
    pa_proplist_free(props);
    if (!stream)
        return nullptr;
    pa_stream_set_state_callback(stream, setup.stateChanged, setup.self);
    if (setup.wantsMore)
        pa_stream_set_write_callback(stream, setup.wantsMore, setup.self);
    pa_cvolume room{};
    if (pa_stream_connect_playback(stream, nullptr, &setup.buffer, PA_STREAM_START_CORKED,
                                   volume.atConnect(room, SoundDecoder::Channels), nullptr) < 0) {
        pa_stream_set_state_callback(stream, nullptr, nullptr);
        pa_stream_set_write_callback(stream, nullptr, nullptr);
        pa_stream_unref(stream);
        return nullptr;
    }
    return stream;
}

void disconnect(pa_stream*& stream)
{
    if (!stream)
        return;
    pa_stream_set_write_callback(stream, nullptr, nullptr);
    pa_stream_set_state_callback(stream, nullptr, nullptr);
    pa_stream_disconnect(stream);
    pa_stream_unref(stream);
    stream = nullptr;
}

void done(pa_operation* op)
{
    if (op)
        pa_operation_unref(op);
}

int writeHeld(pa_stream* stream, const char* data, std::size_t size, const std::shared_ptr<const void>& owner,
              std::int64_t offset, pa_seek_mode_t seek)
{
    while (size > 0) {
        const std::size_t piece = std::min(PieceBytes, size);
        // The hold goes with the block: let go of once it is sent, or when the connection goes with it.
        auto* hold = new std::shared_ptr<const void>(owner);
        const int result = pa_stream_write_ext_free(
            stream, data, piece, [](void* held) { delete static_cast<std::shared_ptr<const void>*>(held); }, hold,
            offset, seek);
        if (result < 0) {
            delete hold; // a refused write made no block, and nothing else lets go of it
            return result;
        }
        data += piece;
        size -= piece;
        offset = 0;
        seek = PA_SEEK_RELATIVE;
    }
    return 0;
}

int writeSilence(pa_stream* stream, std::size_t bytes, std::int64_t offset, pa_seek_mode_t seek)
{
    while (bytes > 0) {
        const std::size_t size = std::min(PieceBytes, bytes);
        if (const int result = pa_stream_write(
                stream, silence, size, [](void*) {}, offset, seek);
            result < 0)
            return result;
        bytes -= size;
        offset = 0;
        seek = PA_SEEK_RELATIVE;
    }
    return 0;
}

} // namespace klb::playbackstream
