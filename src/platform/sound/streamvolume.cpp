/*
 * Holds a volume in percent and hands it to the sound server, either as a stream is connected or
 * afterwards. It keeps no stream itself, so after setPercent() the caller has to call apply() for
 * a stream that is already running.
 */
#include "streamvolume.h"

#include <pulse/context.h>
#include <pulse/introspect.h>
#include <pulse/stream.h>
#include <pulse/volume.h>

#include <algorithm>

namespace klb {

namespace {

pa_cvolume& fill(pa_cvolume& room, int channels, int percent)
{
    // PA_VOLUME_NORM is 65536, so 50 % gives 32768 on every channel.
    const auto level = pa_volume_t(static_cast<long long>(PA_VOLUME_NORM) * percent / 100);
    pa_cvolume_set(&room, unsigned(channels), level);
    return room;
}

} // namespace

void StreamVolume::setPercent(int percent)
{
    m_percent = std::clamp(percent, 0, 100);
}

const pa_cvolume* StreamVolume::atConnect(pa_cvolume& room, int channels) const
{
    // The result points into the caller's room, which must live until the connect call has been
    // made.
    if (m_percent == 100)
        return nullptr;
    return &fill(room, channels, m_percent);
}

void StreamVolume::apply(pa_context* context, pa_stream* stream, int channels) const
{
    // A stream has a valid index on the server only once it is ready.
    if (!context || !stream || pa_stream_get_state(stream) != PA_STREAM_READY)
        return;
    pa_cvolume room{};
    // Sent without waiting: no callback is given, and only our reference to the operation is
    // released.
    if (pa_operation* op = pa_context_set_sink_input_volume(context, pa_stream_get_index(stream),
                                                            &fill(room, channels, m_percent), nullptr, nullptr))
        pa_operation_unref(op);
}

} // namespace klb
