#pragma once

#include <QAudioFormat>
#include <QByteArray>
#include <QString>

namespace klb {

// Decodes a whole MP3 to PCM in one go. Gapless: the encoder's delay and padding are dropped, so a
// sound starts on its first real sample and a loop ends on its last one.
class Mp3Decoder final {
public:
    struct Result {
        QAudioFormat format; // 16-bit, stereo, the rate asked for
        QByteArray pcm;      // interleaved frames
        QString error;       // empty on success
        bool ok() const { return error.isEmpty(); }
        qint64 frames() const { return format.isValid() ? pcm.size() / format.bytesPerFrame() : 0; }
    };

    static Result decode(const QByteArray& mp3, int sampleRate);
    // assetName is relative to the asset root, e.g. "music/qorvane.mp3".
    static Result decodeAsset(const QString& assetName, int sampleRate);
};

} // namespace klb
