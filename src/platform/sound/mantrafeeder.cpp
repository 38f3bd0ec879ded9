#include "mantrafeeder.h"

#include "chantfade.h"

#include <pulse/context.h>
#include <pulse/proplist.h>
#include <pulse/stream.h>

#include <algorithm>
#include <cstring>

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

void done(pa_operation* op)
{
    if (op)
        pa_operation_unref(op);
}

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

MantraFeeder::MantraFeeder(AudioThread& thread, std::function<void(const QString&)> say)
    : m_thread(thread)
    , m_say(std::move(say))
    , m_rest(thread.api(), [this] { rest(); })
{
}

MantraFeeder::~MantraFeeder()
{
    detach();
}

void MantraFeeder::attach(pa_context* context, bool serverRewinds)
{
    detach();
    m_context = context;
    m_serverRewinds = serverRewinds;
    if (m_restart) {
        m_restart = false;
        m_state = State::starting;
    }
    if (m_state == State::starting && !m_name.isEmpty()) {
        if (m_decoder)
            m_decoder->rewind();
        openKept();
        m_roundAt = 0;
        open();
    }
}

void MantraFeeder::detach()
{
    m_rest.stop();
    m_timing = false;
    if (m_state == State::playing)
        m_state = State::starting;
    else if (m_state == State::fading)
        m_state = m_restart ? State::starting : State::off;
    m_restart = false;
    closeStream();
    // Let go, not cancelled: libpulse keeps a cancelled drain's hooks on the connection and aborts
    // when they fire. The connection goes next, and its hooks with it.
    if (m_drain)
        pa_operation_unref(m_drain);
    m_drain = nullptr;
    m_context = nullptr;
}

void MantraFeeder::closeStream()
{
    if (m_stream) {
        pa_stream_set_write_callback(m_stream, nullptr, nullptr);
        pa_stream_set_state_callback(m_stream, nullptr, nullptr);
        pa_stream_disconnect(m_stream);
        pa_stream_unref(m_stream);
        m_stream = nullptr;
    }
    m_corked = true;
}

void MantraFeeder::play(const QString& name, const QByteArray& mp3)
{
    if (m_state == State::playing || m_state == State::starting)
        return;
    if (m_state == State::fading) {
        m_restart = true; // once the fade has played
        return;
    }
    if (name != m_name || (!m_decoder && !m_file)) {
        m_name = name;
        m_mp3 = mp3;
        m_decoder.reset();
        m_file.reset();
        closeStream(); // made for another sound
    } else if (m_decoder) {
        m_decoder->rewind();
    }
    openKept();
    m_roundAt = 0;
    m_state = State::starting;
    m_lead.clear();
    if (m_context && !m_stream)
        open();
    else if (m_stream && pa_stream_get_state(m_stream) == PA_STREAM_READY)
        start();
}

void MantraFeeder::open()
{
    // The first piece tells the rate the stream is made for; a kept sound tells it in its header.
    m_lead.clear();
    if (!m_file) {
        m_lead.resize(4608);
        m_lead.resize(source().read(m_lead.data(), m_lead.size()));
    }
    if ((!m_file && m_lead.isEmpty()) || source().rate() <= 0) {
        m_say(QStringLiteral("sound: cannot play %1: %2")
                  .arg(m_name, source().error().isEmpty() ? QStringLiteral("no MPEG audio in it") : source().error()));
        m_state = State::off;
        m_decoder.reset();
        return;
    }
    const pa_sample_spec sampleFormat{PA_SAMPLE_S16LE, std::uint32_t(source().rate()), Mp3Decoder::Channels};
    pa_proplist* props = pa_proplist_new();
    pa_proplist_sets(props, PA_PROP_MEDIA_ROLE, "music");
    pa_proplist_sets(props, PA_PROP_MEDIA_NAME, "大悲咒");
    m_stream = pa_stream_new_with_proplist(m_context, "大悲咒", &sampleFormat, nullptr, props);
    pa_proplist_free(props);
    if (!m_stream)
        return;
    m_long = wantsLongBuffer();
    const Buffering buffering = m_long ? LongBuffer : ShortBuffer;
    m_held.reset(heldBytes(buffering, sampleFormat));
    m_held.keep(m_file);
    m_corked = true;
    pa_stream_set_state_callback(
        m_stream,
        [](pa_stream* s, void* self) {
            auto* feeder = static_cast<MantraFeeder*>(self);
            if (pa_stream_get_state(s) == PA_STREAM_READY && feeder->m_state == State::starting)
                feeder->start();
        },
        this);
    pa_stream_set_write_callback(
        m_stream, [](pa_stream*, std::size_t bytes, void* self) { static_cast<MantraFeeder*>(self)->fill(bytes); },
        this);
    const pa_buffer_attr attr = attributes(buffering, sampleFormat);
    pa_cvolume volume{};
    if (pa_stream_connect_playback(m_stream, nullptr, &attr, PA_STREAM_START_CORKED,
                                   m_volume.atConnect(volume, Mp3Decoder::Channels), nullptr) < 0) {
        pa_stream_unref(m_stream);
        m_stream = nullptr;
    }
}

void MantraFeeder::setVolume(int percent)
{
    m_volume.setPercent(percent);
    m_volume.apply(m_context, m_stream, Mp3Decoder::Channels);
}

void MantraFeeder::start()
{
    m_state = State::playing;
    // Said again once the stream is there: not every server keeps the volume it was connected with.
    if (m_volume.percent() != 100)
        m_volume.apply(m_context, m_stream, Mp3Decoder::Channels);
    m_fadeInLeft = chantfade::FadeUs * source().rate() / 1'000'000;
    fitBuffer();
    fill(pa_stream_writable_size(m_stream));
    if (m_corked && m_state == State::playing) {
        done(pa_stream_cork(m_stream, 0, nullptr, nullptr));
        m_corked = false;
    }
}

void MantraFeeder::fill(std::size_t bytes)
{
    if (m_state != State::playing || !m_stream || bytes == std::size_t(-1) || m_drain)
        return;
    const long long fadeFrames = chantfade::FadeUs * source().rate() / 1'000'000;
    while (bytes > 0) {
        void* data = nullptr;
        std::size_t size = bytes;
        if (pa_stream_begin_write(m_stream, &data, &size) < 0 || !data || size == 0)
            return;
        size -= size % Mp3Decoder::BytesPerFrame;
        auto* out = static_cast<char*>(data);
        std::size_t got = 0;
        long long roundAt = m_roundAt;
        if (!m_lead.isEmpty()) {
            got = std::min(size, std::size_t(m_lead.size()));
            std::memcpy(out, m_lead.constData(), got);
            m_lead.remove(0, qsizetype(got));
        } else {
            got = std::size_t(readRound(out, size, roundAt));
        }
        if (got == 0) {
            pa_stream_cancel_write(m_stream);
            m_say(QStringLiteral("sound: cannot play %1: %2").arg(m_name, source().error()));
            m_state = State::off;
            return;
        }
        m_roundAt = roundAt + (long long)got;
        std::size_t changed = 0;
        if (m_fadeInLeft > 0) {
            const long long frames = (long long)got / Mp3Decoder::BytesPerFrame;
            changed = std::size_t(std::min(frames, m_fadeInLeft)) * Mp3Decoder::BytesPerFrame;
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
                m_context, [](pa_context*, void* self) { static_cast<MantraFeeder*>(self)->sent(); }, this);
            if (m_drain)
                return;
        }
    }
}

void MantraFeeder::sent()
{
    if (m_drain)
        pa_operation_unref(m_drain);
    m_drain = nullptr;
    if (m_stream)
        fill(pa_stream_writable_size(m_stream));
}

// The next piece, round again at the end, gaplessly: a kept decode, made of exactly what the decoder
// gives for one round, takes over there.
qsizetype MantraFeeder::readRound(char* out, std::size_t size, long long& roundAt)
{
    qsizetype got = source().read(out, qsizetype(size));
    if (got > 0)
        return got;
    if (m_file && !m_file->error().isEmpty()) {
        m_say(QStringLiteral("sound: cannot read the kept %1 (%2); decoding it").arg(m_name, m_file->error()));
        m_kept.remove(m_name);
        m_file.reset();
        m_held.keep(nullptr);
        fitBuffer();
    } else {
        openKept();
    }
    source().rewind();
    roundAt = 0;
    return source().read(out, qsizetype(size));
}

PcmSource& MantraFeeder::source()
{
    if (m_file)
        return *m_file;
    if (!m_decoder)
        m_decoder = std::make_unique<Mp3Decoder>(m_mp3);
    return *m_decoder;
}

void MantraFeeder::useKept(const QString& name, const QString& path)
{
    m_kept.insert(name, path);
    // Kept while it is being decoded for a stream: the file holds the same round, so it takes over
    // where the decoder has got to, and what is held of the round for a fade is let go.
    if (name != m_name || m_file || !m_stream)
        return;
    if (std::shared_ptr<PcmFile> file = keptFile(); file && file->seek(std::uint64_t(m_roundAt))) {
        m_lead.clear();
        useFile(std::move(file));
    }
}

void MantraFeeder::openKept()
{
    if (m_file)
        m_file->rewind();
    else if (std::shared_ptr<PcmFile> file = keptFile())
        useFile(std::move(file));
}

std::shared_ptr<PcmFile> MantraFeeder::keptFile()
{
    const QString path = m_kept.value(m_name);
    if (path.isEmpty())
        return {};
    auto file = std::make_shared<PcmFile>(path);
    // A stream is made for one rate; a kept file of another is not the same sound.
    const pa_sample_spec* format = m_stream ? pa_stream_get_sample_spec(m_stream) : nullptr;
    if (!file->ok() || (format && int(format->rate) != file->rate())) {
        m_say(QStringLiteral("sound: cannot read the kept %1 (%2); decoding it")
                  .arg(m_name, file->ok() ? QStringLiteral("another rate") : file->error()));
        m_kept.remove(m_name);
        return {};
    }
    return file;
}

void MantraFeeder::useFile(std::shared_ptr<PcmFile> file)
{
    m_file = std::move(file);
    m_held.keep(m_file);
    m_decoder.reset();
    fitBuffer();
}

// The long buffer once the chant plays from its kept decode, the short one while it is decoded.
void MantraFeeder::fitBuffer()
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

bool MantraFeeder::wantsLongBuffer() const
{
    return m_serverRewinds && m_file;
}

void MantraFeeder::stop()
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
            auto* feeder = static_cast<MantraFeeder*>(self);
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

void MantraFeeder::fadeOut()
{
    const long long heardIn = chantfade::writeOut(m_stream, m_held, m_serverRewinds);
    if (heardIn < 0)
        rest();
    else
        m_rest.start(heardIn + RestMarginUs);
}

void MantraFeeder::rest()
{
    m_rest.stop();
    if (m_stream && pa_stream_get_state(m_stream) == PA_STREAM_READY && !m_corked) {
        done(pa_stream_cork(m_stream, 1, nullptr, nullptr));
        done(pa_stream_flush(m_stream, nullptr, nullptr));
        m_corked = true;
    }
    m_state = State::off;
    if (m_restart) {
        m_restart = false;
        play(m_name, m_mp3);
    }
}

bool MantraFeeder::idle() const
{
    return m_state == State::off && !m_rest.active() && !m_timing && m_corked;
}

} // namespace klb
