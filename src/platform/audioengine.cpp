#include "audioengine.h"

#include "console.h"
#include "enginesoundplayer.h"

#include <QAudioSink>
#include <QMediaDevices>

#include <algorithm>

namespace klb {

namespace {

constexpr int VoiceBufferMs = 100;
constexpr int LoopBufferMs = 250;
// A voice is handed out again once the server has taken all of its sound, and its stream is closed
// once that has surely been heard. Opening a stream costs about half a millisecond, so an idle app
// keeps none: even a corked stream has the client and server exchange timing several times a second.
constexpr int FreeMarginMs = 30;
constexpr int CloseMarginMs = VoiceBufferMs + 250;
constexpr int RetryMs = 1000;
constexpr int KnockTickMs = 10;
constexpr int LoopTickMs = 40;
// One-shot sounds up to this size go to the server in a single write, so a busy UI thread cannot
// starve their tail.
constexpr qsizetype WholeWriteBytes = 256 * 1024;

bool failed(const QAudioSink* sink)
{
    const QAudio::Error error = sink->error();
    return error == QAudio::OpenError || error == QAudio::IOError || error == QAudio::FatalError;
}

// Qt's PulseAudio sink keeps the server connection's lock when a write to a stream the server has
// dropped fails, and the UI thread then hangs for good when Qt reconnects. Such a stream reports less
// than no room, so it is asked first and never written to.
qint64 write(const QAudioSink* sink, QIODevice* io, const char* data, qint64 size)
{
    if (sink->bytesFree() < 0)
        return -1;
    return io->write(data, size);
}

} // namespace

AudioEngine::AudioEngine(QObject* parent)
    : QObject(parent)
{
    m_format.setSampleFormat(QAudioFormat::Int16);
    m_format.setChannelCount(2);
    m_format.setSampleRate(SampleRate);
    m_clock.start();
    m_feed.setTimerType(Qt::PreciseTimer);
    connect(&m_feed, &QTimer::timeout, this, &AudioEngine::feed);
}

AudioEngine::~AudioEngine()
{
    // A QAudioSink processes events while it is destroyed: nothing may feed or call back by then.
    m_closing = true;
    m_feed.stop();
    for (std::thread& decoder : m_decoders)
        decoder.join();
    for (Voice& voice : m_voices)
        discard(voice.out, true);
    discard(m_loop.out, true);
}

std::unique_ptr<SoundPlayer> AudioEngine::createPlayer()
{
    return std::make_unique<EngineSoundPlayer>(*this);
}

void AudioEngine::warmUp()
{
    m_warm = true;
    ensureOutputs();
    for (auto it = m_wanted.cbegin(); it != m_wanted.cend(); ++it)
        prepare(it.key(), it.value());
}

bool AudioEngine::isIdle() const
{
    if (m_feed.isActive())
        return false;
    return !m_loop.out.io && std::all_of(m_voices.begin(), m_voices.end(), [](const Voice& v) { return !v.out.io; });
}

void AudioEngine::prepare(const QString& assetName, bool looping)
{
    if (m_closing || assetName.isEmpty())
        return;
    m_wanted.insert(assetName, looping);
    if (!m_warm || m_sounds.contains(assetName) || m_broken.contains(assetName))
        return;
    if (looping)
        decodeInBackground(assetName);
    else
        soundNow(assetName);
}

void AudioEngine::playOnce(const void* owner, const QString& assetName)
{
    if (m_closing || !ensureOutputs())
        return;
    const Sound sound = soundNow(assetName);
    if (!sound)
        return;

    const qint64 now = m_clock.elapsed();
    Voice* voice = &pickVoice(now);
    if (!wake(voice->out)) {
        // The server went away while nothing sounded; it may be back already.
        lose(QStringLiteral("the audio output stopped working"));
        m_retryAt = 0;
        if (!ensureOutputs())
            return;
        voice = &pickVoice(now);
        if (!wake(voice->out)) {
            lose(QStringLiteral("the audio output stopped working"));
            return;
        }
    }
    const qint64 playMs = std::max<qint64>(m_format.durationForBytes(qint32(sound->pcm.size())) / 1000, VoiceBufferMs);
    voice->sound = sound;
    voice->owner = owner;
    voice->written = 0;
    voice->startedAt = now;
    voice->freeAt = now + playMs + FreeMarginMs;
    voice->closeAt = now + playMs + CloseMarginMs;
    writeVoice(*voice);
    if (m_outputOk)
        keepFeeding(voice->written < voice->sound->pcm.size());
}

void AudioEngine::playLoop(const void* owner, const QString& assetName)
{
    if (m_closing || assetName.isEmpty() || m_broken.contains(assetName))
        return;
    if (m_loop.playing && m_loop.wanted == assetName && m_loop.out.io)
        return;
    if (m_loop.wanted != assetName) {
        close(m_loop.out);
        m_loop.sound.reset();
        m_loop.position = 0;
    }
    m_loop.owner = owner;
    m_loop.wanted = assetName;
    m_loop.playing = true;
    if (!m_loop.sound) {
        const auto cached = m_sounds.constFind(assetName);
        if (cached == m_sounds.cend()) {
            // Decoding a long loop takes a while: the first knock must not wait for it.
            decodeInBackground(assetName);
            return;
        }
        m_loop.sound = *cached;
    }
    if (ensureOutputs())
        startLoop();
}

void AudioEngine::stop(const void* owner)
{
    if (m_closing)
        return;
    for (Voice& voice : m_voices) {
        if (voice.owner != owner)
            continue;
        voice.owner = nullptr;
        voice.sound.reset();
        close(voice.out);
    }
    if (m_loop.owner == owner) {
        m_loop.playing = false;
        m_loop.position = 0;
        close(m_loop.out);
    }
}

AudioEngine::Sound AudioEngine::soundNow(const QString& assetName)
{
    if (const auto cached = m_sounds.constFind(assetName); cached != m_sounds.cend())
        return *cached;
    if (m_broken.contains(assetName))
        return {};
    Sound sound = std::make_shared<const Mp3Decoder::Result>(Mp3Decoder::decodeAsset(assetName, SampleRate));
    if (!usable(sound, assetName))
        return {};
    m_sounds.insert(assetName, sound);
    return sound;
}

void AudioEngine::decodeInBackground(const QString& assetName)
{
    if (m_decoding.contains(assetName) || m_sounds.contains(assetName) || m_broken.contains(assetName))
        return;
    m_decoding.insert(assetName);
    m_decoders.emplace_back([this, assetName] {
        Sound sound = std::make_shared<const Mp3Decoder::Result>(Mp3Decoder::decodeAsset(assetName, SampleRate));
        QMetaObject::invokeMethod(
            this, [this, assetName, sound] { decoded(assetName, sound); }, Qt::QueuedConnection);
    });
}

void AudioEngine::decoded(const QString& assetName, const Sound& sound)
{
    m_decoding.remove(assetName);
    if (m_closing || m_sounds.contains(assetName) || m_broken.contains(assetName) || !usable(sound, assetName))
        return;
    m_sounds.insert(assetName, sound);
    if (m_loop.playing && m_loop.wanted == assetName && !m_loop.sound) {
        m_loop.sound = sound;
        if (ensureOutputs())
            startLoop();
    }
}

bool AudioEngine::usable(const Sound& sound, const QString& assetName)
{
    if (sound->ok())
        return true;
    Console::line(QStringLiteral("sound: cannot play %1: %2").arg(assetName, sound->error));
    m_broken.insert(assetName);
    return false;
}

bool AudioEngine::ensureOutputs()
{
    if (m_outputOk)
        return true;
    const qint64 now = m_clock.elapsed();
    if (m_outputTried && now < m_retryAt)
        return false;
    m_outputTried = true;

    if (QMediaDevices::defaultAudioOutput().isNull()) {
        lose(QStringLiteral("no audio output device"));
        return false;
    }
    for (Voice& voice : m_voices)
        create(voice.out, VoiceBufferMs);
    create(m_loop.out, LoopBufferMs);
    // One stream opened and closed tells whether there is a server that takes the format.
    const bool works = wake(m_voices[0].out);
    close(m_voices[0].out);
    if (!works) {
        lose(QStringLiteral("cannot open the audio output"));
        return false;
    }
    m_outputOk = true;
    if (m_outputReported) {
        m_outputReported = false;
        Console::line(QStringLiteral("sound: the audio output is back"));
    }
    if (m_loop.playing && m_loop.sound)
        startLoop();
    return m_outputOk;
}

void AudioEngine::create(Output& out, int bufferMs)
{
    if (out.sink)
        return;
    out.sink = new QAudioSink(QMediaDevices::defaultAudioOutput(), m_format, this);
    out.sink->setBufferSize(m_format.bytesForDuration(qint64(bufferMs) * 1000));
    watch(out.sink);
}

bool AudioEngine::wake(Output& out)
{
    if (!out.sink)
        return false;
    if (!out.io) {
        out.io = out.sink->start();
        if (!out.io || failed(out.sink)) {
            out.io = nullptr;
            return false;
        }
    }
    const QAudio::State state = out.sink->state();
    return (state == QAudio::ActiveState || state == QAudio::IdleState) && !failed(out.sink);
}

void AudioEngine::close(Output& out)
{
    // Also drops whatever the server still holds of it.
    if (out.io) {
        out.io = nullptr;
        out.sink->stop();
    }
}

void AudioEngine::discard(Output& out, bool now)
{
    if (!out.sink)
        return;
    disconnect(out.sink, nullptr, this, nullptr);
    out.sink->stop();
    if (now)
        delete out.sink;
    else
        out.sink->deleteLater();
    out = Output{};
}

void AudioEngine::lose(const QString& why)
{
    if (!m_outputReported) {
        m_outputReported = true;
        Console::line(QStringLiteral("sound: %1; staying silent").arg(why));
    }
    m_outputOk = false;
    m_retryAt = m_clock.elapsed() + RetryMs;
    m_feed.stop();
    for (Voice& voice : m_voices) {
        discard(voice.out, false);
        voice.sound.reset();
        voice.owner = nullptr;
    }
    discard(m_loop.out, false);
    m_loop.position = 0;
}

void AudioEngine::watch(QAudioSink* sink)
{
    // A server that goes away fails every stream; they are all made anew at the next play. Queued, as
    // the sink reports from within start() and stop().
    connect(
        sink, &QAudioSink::stateChanged, this,
        [this, guard = QPointer<QAudioSink>(sink)] {
            if (m_closing || !guard || !m_outputOk || !failed(guard))
                return;
            const bool ours =
                guard == m_loop.out.sink ||
                std::any_of(m_voices.begin(), m_voices.end(), [&](const Voice& v) { return v.out.sink == guard; });
            if (ours)
                lose(QStringLiteral("the audio output went away"));
        },
        Qt::QueuedConnection);
}

AudioEngine::Voice& AudioEngine::pickVoice(qint64 now)
{
    // A voice whose stream is open and has played out takes the sound at once; a closed one needs a
    // stream first; only when all are sounding is the oldest cut short.
    for (Voice& voice : m_voices) {
        if (voice.out.io && now >= voice.freeAt)
            return voice;
    }
    for (Voice& voice : m_voices) {
        if (!voice.out.io)
            return voice;
    }
    Voice& oldest = *std::min_element(m_voices.begin(), m_voices.end(),
                                      [](const Voice& a, const Voice& b) { return a.startedAt < b.startedAt; });
    close(oldest.out);
    return oldest;
}

void AudioEngine::writeVoice(Voice& voice)
{
    const QByteArray& pcm = voice.sound->pcm;
    const qsizetype bytesPerFrame = m_format.bytesPerFrame();
    const bool first = voice.written == 0;
    qsizetype chunk = pcm.size() - voice.written;
    if (!first || chunk > WholeWriteBytes)
        chunk = std::min<qsizetype>(chunk, voice.out.sink->bytesFree());
    chunk -= chunk % bytesPerFrame;
    if (chunk <= 0)
        return;
    const qint64 written = write(voice.out.sink, voice.out.io, pcm.constData() + voice.written, chunk);
    if (written < 0 || failed(voice.out.sink)) {
        lose(QStringLiteral("the audio output stopped working"));
        return;
    }
    voice.written += written;
    if (first) {
        // The server starts a stream only once its buffer is full: a short sound is padded.
        const qsizetype missing = voice.out.sink->bufferSize() - voice.written;
        if (missing > 0 && voice.written == pcm.size()) {
            const QByteArray silence(missing - missing % bytesPerFrame, '\0');
            write(voice.out.sink, voice.out.io, silence.constData(), silence.size());
        }
    }
}

void AudioEngine::startLoop()
{
    if (!wake(m_loop.out)) {
        lose(QStringLiteral("the audio output stopped working"));
        return;
    }
    feedLoop();
    if (m_outputOk)
        keepFeeding(false);
}

void AudioEngine::feedLoop()
{
    const QByteArray& pcm = m_loop.sound->pcm;
    const qsizetype bytesPerFrame = m_format.bytesPerFrame();
    qsizetype room = m_loop.out.sink->bytesFree();
    room -= room % bytesPerFrame;
    while (room > 0) {
        const qsizetype chunk = std::min(room, pcm.size() - m_loop.position);
        const qint64 written = write(m_loop.out.sink, m_loop.out.io, pcm.constData() + m_loop.position, chunk);
        if (written < 0 || failed(m_loop.out.sink)) {
            lose(QStringLiteral("the audio output stopped working"));
            return;
        }
        if (written == 0)
            return;
        m_loop.position = (m_loop.position + written) % pcm.size();
        room -= written;
    }
}

void AudioEngine::feed()
{
    const qint64 now = m_clock.elapsed();
    bool unwritten = false;
    bool sounding = false;
    for (Voice& voice : m_voices) {
        if (!voice.out.io)
            continue;
        if (voice.sound && voice.written < voice.sound->pcm.size()) {
            writeVoice(voice);
            if (!m_outputOk)
                return;
            unwritten = unwritten || voice.written < voice.sound->pcm.size();
            sounding = true;
        } else if (now >= voice.closeAt) {
            close(voice.out);
            voice.sound.reset();
            voice.owner = nullptr;
        } else {
            sounding = true;
        }
    }
    if (m_loop.playing && m_loop.sound && m_loop.out.io) {
        feedLoop();
        if (!m_outputOk)
            return;
        sounding = true;
    }
    if (sounding)
        keepFeeding(unwritten);
    else
        m_feed.stop();
}

void AudioEngine::keepFeeding(bool knocks)
{
    const int interval = knocks ? KnockTickMs : LoopTickMs;
    if (!m_feed.isActive() || m_feed.interval() != interval)
        m_feed.start(interval);
}

} // namespace klb
