#pragma once

struct pa_context;
struct pa_cvolume;
struct pa_stream;

namespace klb {

// A stream's volume on the sound server, 0–100 % of its normal level as the
// server's own curve has it, so the desktop's mixer shows the same figure.
// 0 % is silence with the stream still running.
class StreamVolume final {
public:
    void setPercent(int percent);
    int percent() const { return m_percent; }

    // For pa_stream_connect_playback: null at 100 %, which leaves the server's choice alone.
    const pa_cvolume* atConnect(pa_cvolume& room, int channels) const;
    // Sets it on a connected stream; a stream not yet ready takes it at connect.
    void apply(pa_context* context, pa_stream* stream, int channels) const;

private:
    int m_percent = 100;
};

} // namespace klb
