/*
 * Turns a complete MP3 held in memory into interleaved 16-bit stereo samples at the rate the
 * caller asks for. The asset entry point only reads the bytes and passes them to the decoder,
 * which feeds them to one mpg123 handle in a single step and then drains it chunk by chunk. The
 * stream's own rate is learned during that loop, and the result is resampled only when it differs
 * from the requested one. Failures come back as a result with an error text and no samples.
 */
#include "mp3decoder.h"

#include <QFile>

#include <mpg123.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <mutex>

namespace klb {

namespace {

constexpr int Channels = 2;

// Runs on each return path of decode(), the early failures included. unique_ptr skips it for a
// null handle.
struct HandleDeleter {
    void operator()(mpg123_handle* handle) const
    {
        mpg123_close(handle);
        mpg123_delete(handle);
    }
};
using Handle = std::unique_ptr<mpg123_handle, HandleDeleter>;

Mp3Decoder::Result failure(const QString& why)
{
    Mp3Decoder::Result result;
    result.error = why;
    return result;
}

// Linear interpolation: only a fallback for assets not made at the output rate.
QByteArray resample(const QByteArray& pcm, int fromRate, int toRate)
{
    const auto* in = reinterpret_cast<const qint16*>(pcm.constData());
    const qint64 inFrames = pcm.size() / qint64(sizeof(qint16) * Channels);
    // Each output frame blends two neighbouring input frames, so with fewer than two there is
    // nothing to blend.
    if (inFrames < 2)
        return pcm;
    // Multiplies in 64 bits before dividing: 441 frames from 44100 to 48000 give 480.
    const qint64 outFrames = inFrames * toRate / fromRate;
    QByteArray out(outFrames * qint64(sizeof(qint16) * Channels), Qt::Uninitialized);
    auto* dst = reinterpret_cast<qint16*>(out.data());
    const double step = double(fromRate) / toRate;
    for (qint64 i = 0; i < outFrames; ++i) {
        const double at = double(i) * step;
        // The cap keeps frame j + 1 inside the input: with 441 frames j stops at 439, so the last
        // read is frame 440.
        const qint64 j = std::min(qint64(at), inFrames - 2);
        const double t = at - double(j);
        for (int c = 0; c < Channels; ++c) {
            const double a = in[j * Channels + c];
            const double b = in[(j + 1) * Channels + c];
            // From 44100 to 48000, output frame 1 sits at 0.91875, so neighbours 0 and 1000 give
            // 919.
            dst[i * Channels + c] = qint16(std::lround(a + (b - a) * t));
        }
    }
    return out;
}

} // namespace

Mp3Decoder::Result Mp3Decoder::decode(const QByteArray& mp3, int sampleRate)
{
    static std::once_flag initialised;
    // Runs once per process, even when several threads decode for the first time together.
    std::call_once(initialised, [] { mpg123_init(); });

    if (mp3.isEmpty())
        return failure(QStringLiteral("empty file"));

    int status = MPG123_OK;
    Handle handle(mpg123_new(nullptr, &status));
    if (!handle)
        return failure(QString::fromUtf8(mpg123_plain_strerror(status)));
    mpg123_handle* mh = handle.get();
    mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_GAPLESS | MPG123_QUIET, 0.0);

    // Always stereo 16-bit at the stream's own rate; mpg123 doubles a mono stream itself.
    mpg123_format_none(mh);
    const long* rates = nullptr;
    size_t rateCount = 0;
    mpg123_rates(&rates, &rateCount);
    for (size_t i = 0; i < rateCount; ++i)
        mpg123_format(mh, rates[i], MPG123_STEREO, MPG123_ENC_SIGNED_16);

    if (mpg123_open_feed(mh) != MPG123_OK ||
        mpg123_feed(mh, reinterpret_cast<const unsigned char*>(mp3.constData()), size_t(mp3.size())) != MPG123_OK)
        return failure(QString::fromUtf8(mpg123_strerror(mh)));

    QByteArray pcm;
    long rate = 0;
    unsigned char chunk[32768];
    for (;;) {
        size_t done = 0;
        status = mpg123_read(mh, chunk, sizeof chunk, &done);
        // Samples are kept before the status is examined, since the call that reports the end can
        // still deliver some.
        if (done > 0)
            pcm.append(reinterpret_cast<const char*>(chunk), qsizetype(done));
        if (status == MPG123_NEW_FORMAT) {
            long newRate = 0;
            int channels = 0;
            int encoding = 0;
            mpg123_getformat(mh, &newRate, &channels, &encoding);
            // A repeated format notice is fine at the same rate; one result can carry only one
            // rate.
            if (rate != 0 && newRate != rate)
                return failure(QStringLiteral("its sample rate changes midway"));
            rate = newRate;
            // Grown chunk by chunk, the buffer would briefly hold the sound twice over as it moves to
            // a larger block; the stream's header usually tells its length (gapless) up front.
            if (const off_t samples = mpg123_length(mh); samples > 0)
                pcm.reserve(qsizetype(samples) * Channels * qsizetype(sizeof(qint16)) + qsizetype(sizeof chunk));
            continue;
        }
        if (status == MPG123_OK)
            continue;
        // All input was fed at the start, so a request for more also means the end.
        if (status == MPG123_NEED_MORE || status == MPG123_DONE)
            break;
        return failure(QString::fromUtf8(mpg123_strerror(mh)));
    }
    // The rate check also keeps resample() from dividing by zero.
    if (pcm.isEmpty() || rate <= 0)
        return failure(QStringLiteral("no MPEG audio in it"));

    Result result;
    result.format.setSampleFormat(QAudioFormat::Int16);
    result.format.setChannelCount(Channels);
    result.format.setSampleRate(sampleRate);
    result.pcm = rate == sampleRate ? pcm : resample(pcm, int(rate), sampleRate);
    return result;
}

Mp3Decoder::Result Mp3Decoder::decodeAsset(const QString& assetName, int sampleRate)
{
    QFile file(QStringLiteral(":/assets/") + assetName);
    if (!file.open(QIODevice::ReadOnly))
        return failure(QStringLiteral("not among the assets"));
    return decode(file.readAll(), sampleRate);
}

} // namespace klb
