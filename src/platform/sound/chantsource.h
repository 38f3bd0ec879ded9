#pragma once

#include "pcmfile.h"
#include "sounddecoder.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <functional>
#include <memory>

namespace klb {

// The chant's PCM, round after round, on the audio thread: read from its kept decode when there is
// one, decoded from the compressed asset until then (or when the kept file fails). A kept file that
// comes while the chant is being decoded takes over where the decoder has got to.
class ChantSource final {
public:
    // switched(file): the round is read from this kept file from now on (null: decoded again).
    ChantSource(std::function<void(const QString&)> say, std::function<void(std::shared_ptr<const PcmFile>)> switched);

    // The sound to play; true if it is another than before (or there was none), and so is its stream.
    // mp3 must stay valid while it plays (an asset).
    bool setSound(const QString& name, const QByteArray& mp3);
    bool hasSound() const { return !m_name.isEmpty(); }
    const QString& name() const { return m_name; }
    const QByteArray& mp3() const { return m_mp3; }
    // Back to the start of the round, from the kept file if there is one by now.
    void startRound();
    // The rate the stream is to be made for, read from the first piece or the kept file's header; 0,
    // said on the console, when it cannot be played.
    int prepare();
    // The rate of the stream it is read into, 0 while there is none: a kept file of another rate is
    // not the same sound.
    void setStreamRate(int rate) { m_streamRate = rate; }

    // Up to size bytes (whole frames) of the round, round again at its end, gaplessly; roundAt is where
    // in the round they begin. 0 on an error.
    qsizetype read(char* out, std::size_t size, long long& roundAt);
    int rate();
    QString error();
    // Where the sound of that name is kept decoded.
    void useKept(const QString& name, const QString& path);
    // The round is read from a kept file.
    bool kept() const { return m_file != nullptr; }
    const std::shared_ptr<PcmFile>& file() const { return m_file; }

private:
    qsizetype readRound(char* out, std::size_t size, long long& roundAt);
    void openKept();
    std::shared_ptr<PcmFile> keptFile();
    void useFile(std::shared_ptr<PcmFile> file);
    // The kept file, or the decoder, made when first needed: there is none while a kept file plays.
    PcmSource& source();

    std::function<void(const QString&)> m_say;
    std::function<void(std::shared_ptr<const PcmFile>)> m_switched;
    QString m_name;
    QByteArray m_mp3;
    std::unique_ptr<SoundDecoder> m_decoder;
    std::shared_ptr<PcmFile> m_file; // the same sound kept decoded, when there is one
    QHash<QString, QString> m_kept;  // sound -> its kept file
    QByteArray m_lead;               // decoded before the rate was known
    long long m_roundAt = 0;         // bytes of the round read
    int m_streamRate = 0;
};

} // namespace klb
