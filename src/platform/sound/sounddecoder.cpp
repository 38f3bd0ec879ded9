/*
 * Decodes sounds in memory through libsndfile's virtual files. open() hands the library the Io
 * hooks with the decoder as their user data, and the hooks walk m_sound by the one position m_at.
 * read() then pulls float pieces and turns them into 16-bit stereo, and decode() calls it until it
 * gives 0. Failures end in fail(), which keeps the first reason and closes the file; from then on
 * read() gives 0 and rewind() does nothing, so a caller checks error() after the last read.
 */
#include "sounddecoder.h"

#include <QFile>
#include <QResource>

#include <sndfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace klb {

namespace {

// Frames decoded at a time: a piece of even a many-channel sound stays small.
constexpr sf_count_t PieceFrames = 1024;

QString kindOf(int format)
{
    switch (format & SF_FORMAT_TYPEMASK) {
    case SF_FORMAT_WAV:
    case SF_FORMAT_WAVEX:
    case SF_FORMAT_RF64:
        return QStringLiteral("wav");
    case SF_FORMAT_FLAC:
        return QStringLiteral("flac");
    case SF_FORMAT_OGG:
        // Opus comes inside an Ogg container, so only the codec bits tell it from the other Ogg
        // sounds.
        return (format & SF_FORMAT_SUBMASK) == SF_FORMAT_OPUS ? QStringLiteral("opus") : QStringLiteral("ogg");
    case SF_FORMAT_MPEG:
        return QStringLiteral("mp3");
    case SF_FORMAT_AIFF:
        return QStringLiteral("aiff");
    default:
        return QStringLiteral("audio");
    }
}

// As libmpg123 makes 16-bit samples of its own: scaled by 2^15, rounded to even, clipped. The built-in
// MP3s so decode to exactly the samples they did before. (Built with -fno-math-errno: lrintf is then
// one instruction.)
short toShort(float v)
{
    // 0.5 becomes 16384, while 1.0 would be 32768 and is clipped to 32767. The clamp works on a
    // long, before the value is narrowed.
    return short(std::clamp<long>(std::lrintf(v * 32768.0F), -32768, 32767));
}

} // namespace

// The sound is read from the decoder's bytes, as from a read-only file.
struct SoundDecoder::Io {
    static sf_count_t length(void* self) { return sf_count_t(static_cast<SoundDecoder*>(self)->m_sound.size()); }
    static sf_count_t seek(sf_count_t offset, int whence, void* self)
    {
        auto* decoder = static_cast<SoundDecoder*>(self);
        const qsizetype size = decoder->m_sound.size();
        qsizetype base = 0;
        if (whence == SEEK_CUR)
            base = decoder->m_at;
        else if (whence == SEEK_END)
            base = size;
        else if (whence != SEEK_SET)
            return -1;
        // Kept within the bytes: a header's wild offset reads as the end, never past it.
        const sf_count_t to = std::clamp<sf_count_t>(sf_count_t(base) + offset, 0, sf_count_t(size));
        // In a sound of 1000 bytes a seek to 5000 lands on 1000, so read() finds 0 bytes left and
        // never a negative count.
        decoder->m_at = qsizetype(to);
        return to;
    }
    static sf_count_t read(void* out, sf_count_t count, void* self)
    {
        auto* decoder = static_cast<SoundDecoder*>(self);
        const qsizetype left = decoder->m_sound.size() - decoder->m_at;
        const qsizetype n = count <= 0 ? 0 : qsizetype(std::min<sf_count_t>(count, sf_count_t(left)));
        if (n > 0)
            std::memcpy(out, decoder->m_sound.constData() + decoder->m_at, std::size_t(n));
        decoder->m_at += n;
        return sf_count_t(n);
    }
    // The sound is opened with SFM_READ, so this hook only fills its place in the table.
    static sf_count_t write(const void*, sf_count_t, void*) { return 0; }
    static sf_count_t tell(void* self) { return sf_count_t(static_cast<SoundDecoder*>(self)->m_at); }
};

SoundDecoder::Result SoundDecoder::decode(const QByteArray& sound, int maxSeconds)
{
    Result result;
    SoundDecoder decoder(sound);
    // Where opening failed the rate is 0; the loop below then reads nothing and the decoder's
    // error is passed on.
    const qint64 maxFrames = maxSeconds < 0 ? -1 : qint64(maxSeconds) * decoder.rate();
    // With a limit given, a header that promises more gets no memory ahead of time. The 16384
    // bytes on top are one chunk of slack.
    if (decoder.m_declared > 0 && (maxFrames < 0 || decoder.m_declared <= maxFrames))
        result.pcm.reserve(qsizetype(decoder.m_declared) * BytesPerFrame + 16384);
    char chunk[16384];
    while (const qsizetype got = decoder.read(chunk, sizeof chunk)) {
        result.pcm.append(chunk, got);
        // Checked after each chunk of at most 4096 frames, so the result goes over the limit by no
        // more than that before it is given up. A sound of exactly maxSeconds passes.
        if (maxFrames >= 0 && result.frames() > maxFrames) {
            decoder.fail(QStringLiteral("longer than %1 s").arg(maxSeconds));
            break;
        }
    }
    result.rate = decoder.rate();
    result.error = decoder.error();
    if (result.error.isEmpty() && result.pcm.isEmpty())
        result.error = QStringLiteral("no audio in it");
    // A sound that failed part way is not handed out in part.
    if (!result.ok())
        result.pcm.clear();
    return result;
}

SoundDecoder::Result SoundDecoder::decodeAsset(const QString& assetName)
{
    const QByteArray sound = asset(assetName);
    if (sound.isEmpty()) {
        Result missing;
        missing.error = QStringLiteral("not among the assets");
        return missing;
    }
    return decode(sound);
}

QByteArray SoundDecoder::asset(const QString& assetName)
{
    const QString path = QStringLiteral(":/assets/") + assetName;
    const QResource resource(path);
    // Only an uncompressed resource can be used where it lies, as data() gives a compressed one
    // still packed; QFile below unpacks that into a copy.
    if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression && resource.data())
        return QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()), qsizetype(resource.size()));
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

SoundDecoder::SoundDecoder(QByteArray sound)
    : m_sound(std::move(sound))
    , m_file(nullptr, sf_close)
{
    if (m_sound.isEmpty())
        fail(QStringLiteral("empty file"));
    else
        open();
}

SoundDecoder::~SoundDecoder() = default;

bool SoundDecoder::open()
{
    // The old handle is closed before the new one opens, as both would move the same m_at.
    m_file.reset();
    m_at = 0;
    static SF_VIRTUAL_IO io{&Io::length, &Io::seek, &Io::read, &Io::write, &Io::tell};
    SF_INFO info{};
    m_file.reset(sf_open_virtual(&io, SFM_READ, &info, this));
    if (!m_file) {
        // With no handle to ask, libsndfile gives the reason of the last failed open for a null
        // one.
        fail(QString::fromUtf8(sf_strerror(nullptr)));
        return false;
    }
    // read() steps through its pieces by the channel count and takes at least one sample of each
    // frame, so a count of 0 must not get through.
    if (info.channels <= 0 || info.samplerate < LeastRate || info.samplerate > MostRate) {
        fail(QStringLiteral("%1 channels at %2 Hz").arg(info.channels).arg(info.samplerate));
        return false;
    }
    m_rate = info.samplerate;
    m_channels = info.channels;
    m_kind = kindOf(info.format);
    m_exact = (info.format & SF_FORMAT_TYPEMASK) != SF_FORMAT_MPEG;
    // Zero frames or SF_COUNT_MAX is taken as a length not known.
    m_declared = info.frames > 0 && info.frames < SF_COUNT_MAX ? qint64(info.frames) : -1;
    return true;
}

void SoundDecoder::rewind()
{
    // Opened again rather than sought: every round is then decoded exactly as the first.
    if (m_error.isEmpty())
        open();
}

void SoundDecoder::fail(const QString& why)
{
    if (m_error.isEmpty())
        m_error = why;
    m_file.reset();
}

qsizetype SoundDecoder::read(char* out, qsizetype size)
{
    if (!m_file)
        return 0;
    // Only whole frames are written: 4099 bytes make room for 1024 frames, and fewer than 4 bytes
    // give 0, which looks like the end.
    const sf_count_t wanted = sf_count_t(size / BytesPerFrame);
    qsizetype done = 0;
    for (sf_count_t left = wanted; left > 0;) {
        const sf_count_t frames = std::min(left, PieceFrames);
        m_piece.resize(std::size_t(frames * m_channels));
        const sf_count_t got = sf_readf_float(m_file.get(), m_piece.data(), frames);
        if (got <= 0) {
            // Both the end and a failure give no frames; only sf_error tells them apart.
            if (sf_error(m_file.get()) != SF_ERR_NO_ERROR)
                fail(QString::fromUtf8(sf_strerror(m_file.get())));
            break;
        }
        auto* to = reinterpret_cast<short*>(out + done);
        for (sf_count_t i = 0; i < got; ++i) {
            const float* frame = m_piece.data() + i * m_channels;
            to[2 * i] = toShort(frame[0]);
            to[2 * i + 1] = toShort(m_channels > 1 ? frame[1] : frame[0]);
        }
        done += qsizetype(got) * BytesPerFrame;
        left -= got;
        // A short piece ends this call with what there is; the next call finds the end or the
        // error.
        if (got < frames)
            break;
    }
    // An error drops the frames this call had decoded, so a count above 0 always comes without
    // one.
    return m_error.isEmpty() ? done : 0;
}

} // namespace klb
