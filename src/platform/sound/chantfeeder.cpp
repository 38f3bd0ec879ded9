#include "chantfeeder.h"

#include "chantfade.h"
#include "playbackstream.h"

#include <QCoreApplication>

#include <pulse/context.h>
#include <pulse/stream.h>

#include <algorithm>
#include <utility>

namespace klb {

namespace {

// The chant's buffer on the server. PulseAudio runs its sink as far ahead as every stream's buffer
// allows (its length less two requests) and wakes once a stretch: played from its kept decode the
// chant asks for 3 s, and the sink sleeps 2 s at a time, as it does for a music player. Decoded, what
// the server holds is held here too, as bytes, for a fade: the buffer stays short until it is kept.
struct Buffering {
    pa_usec_t length;
    pa_usec_t request;
};
constexpr Buffering ShortBuffer{1'500'000, 500'000};
constexpr Buffering LongBuffer{3'000'000, 500'000};
// What a fade may be written over: the buffer, and what the sink has taken of it ahead of time.
qsizetype heldBytes(Buffering b, const pa_sample_spec& format)
{
    return qsizetype(pa_usec_to_bytes(b.length + (b.length - 2 * b.request) + 100'000, &format));
}
constexpr long long RestMarginUs = 80'000;

pa_buffer_attr attributes(Buffering b, const pa_sample_spec& format)
{
    pa_buffer_attr attr{};
    attr.maxlength = std::uint32_t(-1);
    attr.tlength = std::uint32_t(pa_usec_to_bytes(b.length, &format));
    attr.prebuf = std::uint32_t(-1);
    attr.minreq = std::uint32_t(pa_usec_to_bytes(b.request, &format));
    attr.fragsize = std::uint32_t(-1);
    return attr;
}

} // namespace

ChantFeeder::ChantFeeder(AudioThread& thread, std::function<void(const QString&)> say)
    : m_say(std::move(say))
    , m_source(m_say,
               [this](std::shared_ptr<const PcmFile> file) {
                   m_held.keep(std::move(file));
                   fitBuffer();
               })
    , m_rest(thread.api(), [this] { rest(); })
{
}

ChantFeeder::~ChantFeeder()
{
    detach();
}

void ChantFeeder::attach(pa_context* context, bool serverRewinds)
{
    detach();
    m_context = context;
    m_serverRewinds = serverRewinds;
    if (m_restart) {
        m_restart = false;
        m_state = State::starting;
    }
    if (m_state == State::starting && m_source.hasSound()) {
        m_source.startRound();
        open();
    }
}

void ChantFeeder::detach()
{
    m_rest.stop();
    m_timing = false;
    if (m_state == State::playing) {
        m_state = State::starting;
    } else if (m_state == State::fading) {
        m_state = m_restart ? State::starting : State::off;
        if (m_restart)
            m_source.setSound(m_nextName, m_nextSound);
    }
    m_restart = false;
    closeStream();
    // Let go, not cancelled: libpulse keeps a cancelled drain's hooks on the connection and aborts
    // when they fire. The connection goes next, and its hooks with it.
    if (m_drain)
        pa_operation_unref(m_drain);
    m_drain = nullptr;
    m_context = nullptr;
}

void ChantFeeder::closeStream()
{
    playbackstream::disconnect(m_stream);
    m_source.setStreamRate(0);
    m_corked = true;
}

void ChantFeeder::play(const QString& name, const QByteArray& mp3)
{
    if (m_state == State::playing || m_state == State::starting)
        return;
    if (m_state == State::fading) {
        m_restart = true; // once the fade has played
        m_nextName = name;
        m_nextSound = mp3;
        return;
    }
    if (m_source.setSound(name, mp3))
        closeStream(); // made for another sound
    m_source.startRound();
    m_state = State::starting;
    if (m_context && !m_stream)
        open();
    else if (m_stream && pa_stream_get_state(m_stream) == PA_STREAM_READY)
        start();
}

void ChantFeeder::open()
{
    const int rate = m_source.prepare();
    if (rate <= 0) {
        m_state = State::off;
        return;
    }
    m_long = wantsLongBuffer();
    const Buffering buffering = m_long ? LongBuffer : ShortBuffer;
    const pa_sample_spec format = playbackstream::format(rate);
    // As the desktop's mixer shows it, in the app's language.
    const QByteArray name = QCoreApplication::translate("klb", "大悲咒").toUtf8();
    const playbackstream::Setup setup{
        .name = name.constData(),
        .role = "music",
        .format = format,
        .buffer = attributes(buffering, format),
        .stateChanged =
            [](pa_stream* s, void* self) {
                auto* feeder = static_cast<ChantFeeder*>(self);
                if (pa_stream_get_state(s) == PA_STREAM_READY && feeder->m_state == State::starting)
                    feeder->start();
            },
        .wantsMore = [](pa_stream*, std::size_t bytes, void* self) { static_cast<ChantFeeder*>(self)->fill(bytes); },
        .self = this};
    m_corked = true;
    m_stream = playbackstream::connect(m_context, setup, m_volume);
    if (!m_stream)
        return;
    m_source.setStreamRate(rate);
    m_held.reset(heldBytes(buffering, format));
    m_held.keep(m_source.file());
}

void ChantFeeder::setVolume(int percent)
{
    m_volume.setPercent(percent);
    m_volume.apply(m_context, m_stream, SoundDecoder::Channels);
}

void ChantFeeder::start()
{
    m_state = State::playing;
    // Said again once the stream is there: not every server keeps the volume it was connected with.
    if (m_volume.percent() != 100)
        m_volume.apply(m_context, m_stream, SoundDecoder::Channels);
    m_fadeInLeft = chantfade::FadeUs * m_source.rate() / 1'000'000;
    fitBuffer();
    fill(pa_stream_writable_size(m_stream));
    if (m_corked && m_state == State::playing) {
        playbackstream::done(pa_stream_cork(m_stream, 0, nullptr, nullptr));
        m_corked = false;
    }
}

void ChantFeeder::fill(std::size_t bytes)
{
    if (m_state != State::playing || !m_stream || bytes == std::size_t(-1) || m_drain)
        return;
    const long long fadeFrames = chantfade::FadeUs * m_source.rate() / 1'000'000;
    while (bytes > 0) {
        void* data = nullptr;
        std::size_t size = bytes;
        if (pa_stream_begin_write(m_stream, &data, &size) < 0 || !data || size == 0)
            return;
        size -= size % SoundDecoder::BytesPerFrame;
        auto* out = static_cast<char*>(data);
        long long roundAt = 0;
        const auto got = std::size_t(m_source.read(out, size, roundAt));
        if (got == 0) {
            pa_stream_cancel_write(m_stream);
            m_say(QStringLiteral("sound: cannot play %1: %2").arg(m_source.name(), m_source.error()));
            m_state = State::off;
            return;
        }
        std::size_t changed = 0;
        if (m_fadeInLeft > 0) {
            const long long frames = (long long)got / SoundDecoder::BytesPerFrame;
            changed = std::size_t(std::min(frames, m_fadeInLeft)) * SoundDecoder::BytesPerFrame;
            chantfade::scale(out, got, fadeFrames - m_fadeInLeft, fadeFrames, true);
            m_fadeInLeft = std::max(0LL, m_fadeInLeft - frames);
        }
        m_held.append(out, changed, -1);
        m_held.append(out + changed, got - changed, roundAt + (long long)changed);
        if (pa_stream_write(m_stream, out, got, nullptr, 0, PA_SEEK_RELATIVE) < 0)
            return;
        bytes -= std::min(bytes, got);
        // The next piece once this one has gone to the server: each piece is a block of the client's
        // pool until it is sent, and the whole buffer at once would hold five of them.
        if (bytes > 0 && pa_context_is_pending(m_context) > 0) {
            m_drain = pa_context_drain(
                m_context, [](pa_context*, void* self) { static_cast<ChantFeeder*>(self)->sent(); }, this);
            if (m_drain)
                return;
        }
    }
}

void ChantFeeder::sent()
{
    if (m_drain)
        pa_operation_unref(m_drain);
    m_drain = nullptr;
    if (m_stream)
        fill(pa_stream_writable_size(m_stream));
}

// The long buffer once the chant plays from its kept decode, the short one while it is decoded.
void ChantFeeder::fitBuffer()
{
    const bool longer = wantsLongBuffer();
    if (longer == m_long || !m_stream || pa_stream_get_state(m_stream) != PA_STREAM_READY)
        return;
    const pa_sample_spec* format = pa_stream_get_sample_spec(m_stream);
    const Buffering buffering = longer ? LongBuffer : ShortBuffer;
    const pa_buffer_attr attr = attributes(buffering, *format);
    pa_operation* op = pa_stream_set_buffer_attr(m_stream, &attr, nullptr, nullptr);
    if (!op)
        return;
    pa_operation_unref(op);
    m_long = longer;
    m_held.setCapacity(heldBytes(buffering, *format));
}

bool ChantFeeder::wantsLongBuffer() const
{
    return m_serverRewinds && m_source.kept();
}

void ChantFeeder::stop()
{
    m_restart = false;
    if (m_state == State::starting) {
        m_state = State::off;
        return;
    }
    if (m_state != State::playing)
        return;
    m_state = State::fading;
    if (!m_stream || m_corked) {
        rest();
        return;
    }
    pa_operation* op = pa_stream_update_timing_info(
        m_stream,
        [](pa_stream*, int success, void* self) {
            auto* feeder = static_cast<ChantFeeder*>(self);
            if (!feeder->m_timing)
                return;
            feeder->m_timing = false;
            if (success)
                feeder->fadeOut();
            else
                feeder->rest();
        },
        this);
    m_timing = op != nullptr;
    if (op)
        pa_operation_unref(op);
    else
        rest();
}

void ChantFeeder::fadeOut()
{
    const long long heardIn = chantfade::writeOut(m_stream, m_held, m_serverRewinds);
    if (heardIn < 0)
        rest();
    else
        m_rest.start(heardIn + RestMarginUs);
}

void ChantFeeder::rest()
{
    m_rest.stop();
    if (m_stream && pa_stream_get_state(m_stream) == PA_STREAM_READY && !m_corked) {
        playbackstream::done(pa_stream_cork(m_stream, 1, nullptr, nullptr));
        playbackstream::done(pa_stream_flush(m_stream, nullptr, nullptr));
        m_corked = true;
    }
    m_state = State::off;
    if (m_restart) {
        m_restart = false;
        play(std::exchange(m_nextName, {}), std::exchange(m_nextSound, {}));
    }
}

bool ChantFeeder::idle() const
{
    return m_state == State::off && !m_rest.active() && !m_timing && m_corked;
}

} // namespace klb
