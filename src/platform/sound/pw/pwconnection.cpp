/*
 * Connects one stereo stream to a PipeWire server and fills its buffers from the mixer. open()
 * builds loop, context, core and stream in that order; close() stops the loop, then takes them
 * down in reverse. Three threads meet here: the caller's, which takes the loop's lock around
 * stream calls, the thread loop, where errors and state changes lead to lost(), and the real-time
 * thread, which runs process(). An opened stream stays inactive until setActive(true).
 */
#include "pwconnection.h"

#include "buildconfig.h"
#include "pwmixer.h"

#include <QCoreApplication>

#include <pipewire/pipewire.h>
#include <spa/param/audio/format-utils.h>

#include <algorithm>
#include <array>
#include <cerrno>

namespace klb {

namespace {

// Two channels of two bytes each, matching the S16 stereo format asked for in open().
constexpr std::uint32_t BytesPerFrame = 4;
constexpr const char* LargeGraph = "1024/48000";
constexpr const char* SmallGraph = "256/48000";

void onProcess(void* data)
{
    static_cast<PwConnection*>(data)->process();
}

void onStateChanged(void* data, pw_stream_state, pw_stream_state state, const char*)
{
    if (state == PW_STREAM_STATE_ERROR || state == PW_STREAM_STATE_UNCONNECTED)
        static_cast<PwConnection*>(data)->lost();
}

void onCoreError(void* data, uint32_t id, int, int res, const char*)
{
    // Errors on other objects, or with another code, are not taken as losing the server.
    if (id == PW_ID_CORE && res == -EPIPE)
        static_cast<PwConnection*>(data)->lost();
}

pw_stream_events streamEvents()
{
    pw_stream_events e{};
    e.version = PW_VERSION_STREAM_EVENTS;
    e.state_changed = onStateChanged;
    e.process = onProcess;
    return e;
}

pw_core_events coreEvents()
{
    pw_core_events e{};
    e.version = PW_VERSION_CORE_EVENTS;
    e.error = onCoreError;
    return e;
}

// The hooks keep a pointer to these tables, not a copy, so the tables must outlive the
// connections.
const pw_stream_events StreamEvents = streamEvents();
const pw_core_events CoreEvents = coreEvents();

} // namespace

PwConnection::PwConnection(PwMixer& mixer, std::string remote, std::function<void()> failed)
    : m_mixer(mixer)
    , m_remote(std::move(remote))
    , m_failed(std::move(failed))
{
    pw_init(nullptr, nullptr);
}

PwConnection::~PwConnection()
{
    close();
    pw_deinit();
}

bool PwConnection::open()
{
    m_loop = pw_thread_loop_new("klb-sound", nullptr);
    if (!m_loop)
        return false;
    // client-rt.conf loads module-rt, which asks for real-time priority for the data thread (itself, or rtkit);
    // client.conf, the default, does not, and leaves the process callback to the ordinary scheduler.
    m_context = pw_context_new(pw_thread_loop_get_loop(m_loop),
                               pw_properties_new(PW_KEY_CONFIG_NAME, "client-rt.conf", nullptr), 0);
    if (!m_context || pw_thread_loop_start(m_loop) < 0) {
        // close() copes with a half-built connection, as it checks each pointer first.
        close();
        return false;
    }
    // The loop's thread runs from here on, so core and stream are set up under its lock.
    pw_thread_loop_lock(m_loop);
    pw_properties* remote = nullptr;
    if (!m_remote.empty())
        remote = pw_properties_new(PW_KEY_REMOTE_NAME, m_remote.c_str(), nullptr);
    // Takes ownership of remote, which is therefore not freed here.
    m_core = pw_context_connect(m_context, remote, 0);
    if (m_core) {
        pw_core_add_listener(m_core, &m_coreHook, &CoreEvents, this);
        // The app's name in the desktop's mixer, in the app's language, as on the libpulse path.
        const QByteArray appName = QCoreApplication::translate("klb", "叩灵板").toUtf8();
        pw_properties* props = pw_properties_new(
            PW_KEY_MEDIA_TYPE, "Audio", PW_KEY_MEDIA_CATEGORY, "Playback", PW_KEY_MEDIA_ROLE, "Music", PW_KEY_NODE_NAME,
            "koulingban", PW_KEY_APP_NAME, appName.constData(), PW_KEY_APP_ID, buildconfig::appId, PW_KEY_APP_ICON_NAME,
            buildconfig::appId, PW_KEY_NODE_LATENCY, LargeGraph, nullptr);
        m_stream = pw_stream_new(m_core, "koulingban", props);
    }
    if (m_stream) {
        pw_stream_add_listener(m_stream, &m_streamHook, &StreamEvents, this);
        spa_audio_info_raw info{};
        info.format = SPA_AUDIO_FORMAT_S16;
        info.rate = Rate;
        info.channels = 2;
        info.position[0] = SPA_AUDIO_CHANNEL_FL;
        info.position[1] = SPA_AUDIO_CHANNEL_FR;
        // The format is built inside this buffer, which has to last until pw_stream_connect
        // returns.
        std::array<std::uint8_t, 1024> buffer{};
        spa_pod_builder b{};
        spa_pod_builder_init(&b, buffer.data(), buffer.size());
        std::array<const spa_pod*, 1> params{spa_format_audio_raw_build(&b, SPA_PARAM_EnumFormat, &info)};
        // MAP_BUFFERS gives process() memory it can write to, RT_PROCESS calls it on the real-time
        // thread, and INACTIVE holds it back until setActive(true).
        const auto flags = pw_stream_flags(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS |
                                           PW_STREAM_FLAG_RT_PROCESS | PW_STREAM_FLAG_INACTIVE);
        if (pw_stream_connect(m_stream, PW_DIRECTION_OUTPUT, PW_ID_ANY, flags, params.data(), 1) < 0) {
            pw_stream_destroy(m_stream);
            m_stream = nullptr;
        }
    }
    pw_thread_loop_unlock(m_loop);
    if (!m_stream) {
        // Only after unlocking: stopping the loop joins its thread, which could be waiting for
        // that lock.
        close();
        return false;
    }
    return true;
}

void PwConnection::close()
{
    m_lost = true; // its going is no loss to report
    // With the loop's thread ended, what follows needs no lock.
    if (m_loop)
        pw_thread_loop_stop(m_loop);
    if (m_stream)
        pw_stream_destroy(m_stream);
    if (m_core)
        pw_core_disconnect(m_core);
    if (m_context)
        pw_context_destroy(m_context);
    if (m_loop)
        pw_thread_loop_destroy(m_loop);
    m_stream = nullptr;
    m_core = nullptr;
    m_context = nullptr;
    m_loop = nullptr;
    m_active = false;
}

void PwConnection::setActive(bool active)
{
    if (!m_stream || active == m_active)
        return;
    pw_thread_loop_lock(m_loop);
    pw_stream_set_active(m_stream, active);
    pw_thread_loop_unlock(m_loop);
    m_active = active;
}

void PwConnection::setSmallGraph(bool small)
{
    // m_small starts false, in step with the LargeGraph that open() asks for.
    if (!m_stream || small == m_small)
        return;
    const spa_dict_item item{PW_KEY_NODE_LATENCY, small ? SmallGraph : LargeGraph};
    const spa_dict dict = SPA_DICT_INIT(&item, 1);
    pw_thread_loop_lock(m_loop);
    pw_stream_update_properties(m_stream, &dict);
    pw_thread_loop_unlock(m_loop);
    m_small = small;
}

void PwConnection::process()
{
    pw_buffer* b = pw_stream_dequeue_buffer(m_stream);
    if (!b)
        return;
    spa_data& d = b->buffer->datas[0];
    if (!d.data) {
        // Queued back unfilled, since a dequeued buffer that is not returned would be lost to the
        // stream.
        pw_stream_queue_buffer(m_stream, b);
        return;
    }
    // The most that fits: 8192 bytes hold 2048 frames. Without a request from the graph, all of it
    // is filled.
    auto frames = std::uint32_t(d.maxsize / BytesPerFrame);
    // Exactly what this cycle asks for: nothing ahead that a shrinking graph could drop.
    if (b->requested > 0)
        frames = std::min(frames, std::uint32_t(b->requested));
    // The graph shrank: of the buffer handed over at its old size it played only this cycle's share.
    if (b->requested > 0 && m_lastFrames > frames)
        m_mixer.takeBack(m_lastFrames - frames);
    // Set only after the comparison above, which needs the previous cycle's count: 1024 frames
    // then and 256 now take back 768.
    m_lastFrames = frames;
    // Relaxed is enough: cycleFrames() reads the number alone, and no other data depends on it.
    m_cycleFrames.store(frames, std::memory_order_relaxed);
    m_mixer.mix(static_cast<std::int16_t*>(d.data), frames);
    d.chunk->offset = 0;
    d.chunk->stride = BytesPerFrame;
    d.chunk->size = frames * BytesPerFrame;
    pw_stream_queue_buffer(m_stream, b);
}

void PwConnection::lost()
{
    // One loss can arrive both as a core error and as a stream state; the exchange lets the first
    // through and drops the rest.
    if (!m_lost.exchange(true) && m_failed)
        m_failed();
}

} // namespace klb
