#pragma once

#include "pcmsource.h"

#include <QByteArray>
#include <QString>

#include <memory>

struct mpg123_handle_struct;

namespace klb {

// Decodes an MP3 held in memory to interleaved 16-bit stereo PCM at the stream's own rate, a piece at
// a time. Gapless: the encoder's delay and padding are dropped, so a sound starts on its first real
// sample and a loop ends on its last one.
class Mp3Decoder final : public PcmSource {
public:
    static constexpr int Channels = 2;
    static constexpr int BytesPerFrame = Channels * 2;

    // A whole sound at once: for short ones.
    struct Result {
        QByteArray pcm;
        int rate = 0;
        QString error; // empty on success
        bool ok() const { return error.isEmpty(); }
        qint64 frames() const { return pcm.size() / BytesPerFrame; }
    };
    static Result decode(const QByteArray& mp3);
    // assetName is relative to the asset root, e.g. "music/qorvane.mp3".
    static Result decodeAsset(const QString& assetName);
    // The compressed asset, not copied where the resource lies in the binary; empty if there is none.
    static QByteArray asset(const QString& assetName);

    // mp3 must outlive the decoder. The rate is known once the first piece has been read.
    explicit Mp3Decoder(QByteArray mp3);
    ~Mp3Decoder() override;
    Q_DISABLE_COPY_MOVE(Mp3Decoder)

    qsizetype read(char* out, qsizetype size) override;
    void rewind() override;
    int rate() const override { return m_rate; }
    // Bytes of the compressed sound read so far.
    qsizetype consumed() const { return m_fed; }
    QString error() const override { return m_error; }

private:
    bool open();
    void fail(const QString& why);

    QByteArray m_mp3;
    qsizetype m_fed = 0;
    std::unique_ptr<mpg123_handle_struct, void (*)(mpg123_handle_struct*)> m_handle;
    int m_rate = 0;
    QString m_error;
};

} // namespace klb
