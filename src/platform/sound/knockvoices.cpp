#include "knockvoices.h"

#include "playbackstream.h"
#include "sounddecoder.h"

#include <QCoreApplication>

#include <pulse/rtclock.h>
#include <pulse/stream.h>

#include <algorithm>

namespace klb {

namespace {

// The whole knock goes in at once, whatever the target. PipeWire runs its cycle as short as the
// streams ask, so there a small target keeps a knock quick. PulseAudio takes a knock in at once by
// rewinding its sink, but it runs the sink as often as the smallest target of its streams asks, corked
// ones too: there one as long as the chant's lets the sink sleep while the chant plays.
constexpr pa_usec_t PipeWireTargetUs = 20'000;
constexpr pa_usec_t PulseAudioTargetUs = 2'000'000;
// A voice takes the next knock once the server has read this one, and corks once it has surely been
// heard (a hardware sink may hold a good part of a second).
constexpr long long FreeMarginUs = 30'000;
// A knock that waited longer for its stream than this would come too late to belong to its click.
constexpr long long LateKnockUs = 250'000;
// On PipeWire an uncork takes the stream's node back into the sink's graph, and its first cycle
// there is now and then missed ("client too slow"), for every stream on the sink: a knock from a
// corked stream goes in behind this much silence, so only silence is lost and its attack is heard whole.
constexpr int PipeWireLeadInMs = 6;
constexpr long long RestMarginUs = 400'000;
// So on PipeWire a voice stays uncorked this long after its knock and takes the next one as it is:
// knocks in a row, or auto-knock every 2 s, then cost the graph no change at all.
constexpr long long PipeWireRestUs = 3'000'000;

long long durationUs(const Pcm& sound)
{
    return sound.rate > 0 ? sound.data.size() / SoundDecoder::BytesPerFrame * 1'000'000LL / sound.rate : 0;
}

} // namespace

KnockVoices::KnockVoices(AudioThread& thread)
{
    for (Voice& voice : m_voices)
        voice.rest = std::make_unique<LoopTimer>(thread.api(), [this, v = &voice] { silence(*v); });
}

KnockVoices::~KnockVoices()
{
    detach();
}

void KnockVoices::attach(pa_context* context, int rate, bool serverRewinds)
{
    detach();
    m_context = context;
    m_rate = rate;
    m_serverRewinds = serverRewinds;
    m_leadInBytes = std::size_t(rate) * PipeWireLeadInMs / 1000 * SoundDecoder::BytesPerFrame;
    // As the desktop's mixer shows it, in the app's language.
    const QByteArray name = QCoreApplication::translate("klb", "叩击声").toUtf8();
    playbackstream::Setup setup{.name = name.constData(),
                                .role = "event",
                                .format = playbackstream::format(rate),
                                .buffer = {},
                                .stateChanged =
                                    [](pa_stream* stream, void* self) {
                                        if (pa_stream_get_state(stream) == PA_STREAM_READY)
                                            static_cast<KnockVoices*>(self)->streamReady();
                                    },
                                .wantsMore = nullptr,
                                .self = this};
    pa_buffer_attr& attr = setup.buffer;
    attr.maxlength = std::uint32_t(-1);
    attr.tlength =
        std::uint32_t(pa_usec_to_bytes(serverRewinds ? PulseAudioTargetUs : PipeWireTargetUs, &setup.format));
    // Every knock starts from a flushed, corked stream, with all of it written: it plays at the uncork.
    attr.prebuf = std::uint32_t(pa_usec_to_bytes(PipeWireTargetUs, &setup.format));
    attr.minreq = std::uint32_t(-1);
    attr.fragsize = std::uint32_t(-1);
    for (Voice& voice : m_voices) {
        voice.corked = true;
        voice.stream = playbackstream::connect(context, setup, m_volume);
    }
}

void KnockVoices::setVolume(int percent)
{
    m_volume.setPercent(percent);
    for (const Voice& voice : m_voices)
        m_volume.apply(m_context, voice.stream, SoundDecoder::Channels);
}

void KnockVoices::detach()
{
    for (Voice& voice : m_voices) {
        voice.rest->stop();
        voice.corked = true;
        playbackstream::disconnect(voice.stream);
    }
    m_context = nullptr;
}

void KnockVoices::play(const std::shared_ptr<const Pcm>& sound)
{
    if (!sound)
        return;
    const long long now = (long long)pa_rtclock_now();
    Voice* voice = m_context && sound->rate == m_rate ? pick(now) : nullptr;
    if (!voice) {
        m_waiting = sound;
        m_waitingSince = now;
        return;
    }
    m_waiting.reset();
    const long long length = durationUs(*sound);
    // At the server's read position: a stream that has played out may have run on past what was
    // written (PipeWire's does), and a write behind it would lose the knock's first tens of ms; what is
    // left of a knock cut short lies under this one.
    pa_seek_mode_t seek = PA_SEEK_RELATIVE_ON_READ;
    if (!m_serverRewinds && voice->corked) {
        if (playbackstream::writeSilence(voice->stream, m_leadInBytes, 0, seek) < 0)
            return;
        seek = PA_SEEK_RELATIVE;
    }
    // Sent from the one decoded knock, not a copy of it: a flood of knocks holds no more than their requests.
    if (playbackstream::writeHeld(voice->stream, sound->data.constData(), std::size_t(sound->data.size()), sound, 0,
                                  seek) < 0)
        return;
    if (voice->corked)
        playbackstream::done(pa_stream_cork(voice->stream, 0, nullptr, nullptr));
    voice->corked = false;
    voice->startedAt = now;
    voice->freeAt = now + length + FreeMarginUs;
    voice->rest->start(m_serverRewinds ? length + RestMarginUs : std::max(length + RestMarginUs, PipeWireRestUs));
}

KnockVoices::Voice* KnockVoices::pick(long long now)
{
    const auto ready = [](const Voice& v) { return v.stream && pa_stream_get_state(v.stream) == PA_STREAM_READY; };
    // On PipeWire one that has played out and is still uncorked: the graph stays as it is.
    if (!m_serverRewinds) {
        for (Voice& voice : m_voices) {
            if (ready(voice) && !voice.corked && now >= voice.freeAt)
                return &voice;
        }
    }
    // A corked stream first; then one that has played out; only when all are sounding is the oldest
    // cut short.
    for (Voice& voice : m_voices) {
        if (ready(voice) && voice.corked)
            return &voice;
    }
    Voice* chosen = nullptr;
    for (Voice& voice : m_voices) {
        if (ready(voice) && now >= voice.freeAt) {
            chosen = &voice;
            break;
        }
    }
    Voice* oldest = nullptr;
    for (Voice& voice : m_voices) {
        if (!chosen && ready(voice) && (!oldest || voice.startedAt < oldest->startedAt))
            oldest = &voice;
    }
    if (!chosen)
        chosen = oldest;
    // On PulseAudio every knock starts from a corked stream: its uncork has the server take it in at once
    // (it rewinds its sink for it), where a write into a played-out stream may lose the first milliseconds.
    if (chosen && m_serverRewinds)
        silence(*chosen);
    return chosen;
}

void KnockVoices::streamReady()
{
    // Said again once the streams are there: not every server keeps the volume they were connected with.
    if (m_volume.percent() != 100)
        for (const Voice& voice : m_voices)
            m_volume.apply(m_context, voice.stream, SoundDecoder::Channels);
    if (!m_waiting)
        return;
    const std::shared_ptr<const Pcm> sound = std::move(m_waiting);
    m_waiting.reset();
    if ((long long)pa_rtclock_now() - m_waitingSince <= LateKnockUs)
        play(sound);
}

void KnockVoices::silence(Voice& voice)
{
    voice.rest->stop();
    if (!voice.stream || voice.corked || pa_stream_get_state(voice.stream) != PA_STREAM_READY)
        return;
    // No flush: PipeWire's may land after the next knock's write and drop it; that write goes at the
    // read position and covers whatever is left.
    playbackstream::done(pa_stream_cork(voice.stream, 1, nullptr, nullptr));
    voice.corked = true;
}

bool KnockVoices::idle() const
{
    return std::all_of(m_voices.begin(), m_voices.end(), [](const Voice& v) { return v.corked; });
}

} // namespace klb
