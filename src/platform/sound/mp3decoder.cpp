/*
 * Turns an MP3 held in memory into 16-bit stereo PCM by feeding it to mpg123 in small pieces and
 * pulling samples out as the caller makes room. open() makes a fresh handle and starts the input
 * over; read() then alternates between pulling and feeding until the buffer is full or the input
 * ends. A failure goes through fail(), which drops the handle, so later reads return 0. decode()
 * runs that loop to the end in one call, while rewind() opens again for another round.
 */
#include "mp3decoder.h"

#include <QFile>
#include <QResource>

#include <mpg123.h>

#include <cstring>
#include <mutex>

namespace klb {

namespace {

// Compressed input goes in by this much at a time, so nothing holds a second copy of the file.
constexpr qsizetype FeedBytes = 4096;

void closeHandle(mpg123_handle* handle)
{
    if (!handle)
        return;
    mpg123_close(handle);
    mpg123_delete(handle);
}

} // namespace

Mp3Decoder::Result Mp3Decoder::decode(const QByteArray& mp3)
{
    Result result;
    Mp3Decoder decoder(mp3);
    char chunk[32768];
    while (const qsizetype got = decoder.read(chunk, sizeof chunk)) {
        if (result.pcm.isEmpty()) {
            // The header usually tells the length, so the buffer is allocated once.
            if (const off_t samples = mpg123_length(decoder.m_handle.get()); samples > 0)
                result.pcm.reserve(qsizetype(samples) * BytesPerFrame + qsizetype(sizeof chunk));
        }
        result.pcm.append(chunk, got);
    }
    result.rate = decoder.rate();
    // read() returns 0 both at the end and on failure, so only the error tells the two apart.
    result.error = decoder.error();
    if (result.error.isEmpty() && (result.pcm.isEmpty() || result.rate <= 0))
        result.error = QStringLiteral("no MPEG audio in it");
    // What was decoded before a failure is dropped, so a failed result never carries half a sound.
    if (!result.ok())
        result.pcm.clear();
    return result;
}

Mp3Decoder::Result Mp3Decoder::decodeAsset(const QString& assetName)
{
    const QByteArray mp3 = asset(assetName);
    if (mp3.isEmpty()) {
        Result missing;
        missing.error = QStringLiteral("not among the assets");
        return missing;
    }
    return decode(mp3);
}

QByteArray Mp3Decoder::asset(const QString& assetName)
{
    const QString path = QStringLiteral(":/assets/") + assetName;
    const QResource resource(path);
    // Only an uncompressed resource can be wrapped in place, since fromRawData points at the bytes
    // instead of copying them. Otherwise QFile unpacks it into a buffer of its own.
    if (resource.isValid() && resource.compressionAlgorithm() == QResource::NoCompression && resource.data())
        return QByteArray::fromRawData(reinterpret_cast<const char*>(resource.data()), qsizetype(resource.size()));
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

Mp3Decoder::Mp3Decoder(QByteArray mp3)
    : m_mp3(std::move(mp3))
    , m_handle(nullptr, closeHandle)
{
    static std::once_flag initialised;
    std::call_once(initialised, [] { mpg123_init(); });
    if (m_mp3.isEmpty())
        fail(QStringLiteral("empty file"));
    else
        open();
}

Mp3Decoder::~Mp3Decoder() = default;

bool Mp3Decoder::open()
{
    int status = MPG123_OK;
    m_handle.reset(mpg123_new(nullptr, &status));
    mpg123_handle* mh = m_handle.get();
    if (!mh) {
        fail(QString::fromUtf8(mpg123_plain_strerror(status)));
        return false;
    }
    mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0.0);
    // Always stereo 16-bit at the stream's own rate; mpg123 doubles a mono stream itself.
    mpg123_format_none(mh);
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i)
        mpg123_format(mh, rates[i], MPG123_STEREO, MPG123_ENC_SIGNED_16);
    // A new handle has seen no input, so feeding starts at the first byte again. m_rate stays, and
    // the next round is checked against it.
    m_fed = 0;
    if (mpg123_open_feed(mh) != MPG123_OK) {
        fail(QString::fromUtf8(mpg123_strerror(mh)));
        return false;
    }
    return true;
}

void Mp3Decoder::rewind()
{
    // A decoder that has failed stays failed: rewinding does not clear the error or reopen it.
    if (m_error.isEmpty())
        open();
}

void Mp3Decoder::fail(const QString& why)
{
    // The first error is the one kept.
    if (m_error.isEmpty())
        m_error = why;
    m_handle.reset();
}

qsizetype Mp3Decoder::read(char* out, qsizetype size)
{
    // Only whole frames are asked for: 4099 bytes become 4096, and a size below 4 gives 0, just
    // like the end.
    size -= size % BytesPerFrame;
    qsizetype done = 0;
    while (m_handle && done < size) {
        mpg123_handle* mh = m_handle.get();
        size_t got = 0;
        const int status = mpg123_read(mh, reinterpret_cast<unsigned char*>(out + done), size_t(size - done), &got);
        // Counted before the status is looked at, because mpg123 can hand over samples together
        // with a status other than MPG123_OK.
        done += qsizetype(got);
        if (status == MPG123_NEW_FORMAT) {
            long rate = 0;
            int channels = 0;
            int encoding = 0;
            mpg123_getformat(mh, &rate, &channels, &encoding);
            if (m_rate != 0 && rate != m_rate) {
                fail(QStringLiteral("its sample rate changes midway"));
                break;
            }
            m_rate = int(rate);
        } else if (status == MPG123_NEED_MORE) {
            if (m_fed >= m_mp3.size())
                break; // the end
            // The last piece may be shorter: 10000 bytes go in as 4096, 4096 and 1808.
            const qsizetype piece = std::min(FeedBytes, m_mp3.size() - m_fed);
            if (mpg123_feed(mh, reinterpret_cast<const unsigned char*>(m_mp3.constData() + m_fed), size_t(piece)) !=
                MPG123_OK) {
                fail(QString::fromUtf8(mpg123_strerror(mh)));
                break;
            }
            m_fed += piece;
        } else if (status == MPG123_DONE) {
            break;
        } else if (status != MPG123_OK) {
            fail(QString::fromUtf8(mpg123_strerror(mh)));
            break;
        }
    }
    // On an error the call returns 0 even if part of out was already filled.
    return m_error.isEmpty() ? done - done % BytesPerFrame : 0;
}

} // namespace klb
