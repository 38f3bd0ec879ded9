#pragma once

#include "pcmsource.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

struct sf_private_tag;

namespace klb {

// Decodes a sound held in memory (WAV, FLAC, Ogg Vorbis or Opus, MP3: whatever libsndfile reads) to
// interleaved 16-bit stereo PCM at the sound's own rate, a piece at a time. A mono sound is heard on
// both sides, one of more channels by its first two. Gapless: an MP3's encoder delay and padding are
// dropped, so a sound starts on its first real sample and a loop ends on its last one.
class SoundDecoder final : public PcmSource {
public:
    static constexpr int Channels = 2;
    static constexpr int BytesPerFrame = Channels * 2;
    // Rates a stream is made for: beyond them a header is taken to be nonsense.
    static constexpr int LeastRate = 1000;
    static constexpr int MostRate = 384000;

    // A whole sound at once: for short ones.
    struct Result {
        QByteArray pcm;
        int rate = 0;
        QString error; // empty on success
        bool ok() const { return error.isEmpty(); }
        qint64 frames() const { return pcm.size() / BytesPerFrame; }
    };
    // Stops with an error past maxSeconds, where one is given.
    static Result decode(const QByteArray& sound, int maxSeconds = -1);
    // assetName is relative to the asset root, e.g. "music/qorvane.mp3".
    static Result decodeAsset(const QString& assetName);
    // The compressed asset, not copied where the resource lies in the binary; empty if there is none.
    static QByteArray asset(const QString& assetName);

    // sound must outlive the decoder. Its rate is known once it is made.
    explicit SoundDecoder(QByteArray sound);
    ~SoundDecoder() override;
    Q_DISABLE_COPY_MOVE(SoundDecoder)

    qsizetype read(char* out, qsizetype size) override;
    void rewind() override;
    int rate() const override { return m_rate; }
    QString error() const override { return m_error; }
    // Bytes of the compressed sound read so far.
    qsizetype consumed() const { return m_at; }
    // The frames its header promises: exact for every kind but MP3 (an estimate there), -1 if unknown.
    qint64 declaredFrames() const { return m_declared; }
    bool exactLength() const { return m_exact; }
    // "wav", "flac", "ogg", "opus", "mp3" or the like: what the sound is, whatever its file was named.
    QString kind() const { return m_kind; }

    // The virtual file's hooks.
    struct Io;

private:
    bool open();
    void fail(const QString& why);

    QByteArray m_sound;
    qsizetype m_at = 0;
    std::unique_ptr<sf_private_tag, int (*)(sf_private_tag*)> m_file;
    int m_rate = 0;
    int m_channels = 0;
    qint64 m_declared = -1;
    bool m_exact = false;
    QString m_kind;
    QString m_error;
    std::vector<float> m_piece; // the last piece as libsndfile gave it
};

} // namespace klb
