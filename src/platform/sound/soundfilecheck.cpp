/*
 * Decides whether a sound will do for a use, and fetches the bytes behind a player's source.
 * ofFile() only reads the file and leaves the judging to ofBytes(), which goes from cheap to
 * costly: size, header, then a full decode that counts frames. bytesOf() stands apart and does not
 * decode what it returns.
 */
#include "soundfilecheck.h"

#include "pooleduserfiles.h"
#include "sounddecoder.h"

namespace klb {

SoundFileCheck::Report SoundFileCheck::ofFile(const QString& path, SoundUse use)
{
    PooledUserFiles::Read read = PooledUserFiles::readNow(path, SoundFiles::maxBytes, "sound file");
    if (read.error != ErrorKind::none) {
        Report report;
        // Too big is a verdict of its own and carries no error kind; other failures are
        // unreadable, with the read's error as the cause.
        report.verdict.problem = read.error == ErrorKind::tooBig ? SoundProblem::tooBig : SoundProblem::unreadable;
        report.verdict.kind = read.error == ErrorKind::tooBig ? ErrorKind::none : read.error;
        report.detail = QStringLiteral("cannot read it");
        return report;
    }
    return ofBytes(read.bytes, use);
}

SoundFileCheck::Report SoundFileCheck::ofBytes(const QByteArray& bytes, SoundUse use)
{
    Report report;
    // Returns the report as filled so far, so a refusal after the header was read still tells rate
    // and kind.
    const auto refuse = [&report](SoundProblem problem, const QString& why, ErrorKind kind = ErrorKind::none) {
        report.verdict = {problem, kind, {}};
        report.detail = why;
        return report;
    };
    if (bytes.size() > SoundFiles::maxBytes)
        return refuse(SoundProblem::tooBig, QStringLiteral("%1 bytes").arg(bytes.size()));
    SoundDecoder decoder(bytes);
    if (!decoder.error().isEmpty())
        return refuse(SoundProblem::notAudio, decoder.error());
    report.rate = decoder.rate();
    report.kind = decoder.kind();
    const qint64 most = qint64(decoder.rate()) * SoundFiles::secondsFor(use);
    // Decoded whole, a piece at a time, and counted: a sound is taken only once all of it plays.
    char piece[65536];
    while (const qsizetype got = decoder.read(piece, sizeof piece)) {
        report.frames += got / SoundDecoder::BytesPerFrame;
        // The decode stops at most one piece, 16384 frames, past the limit; a sound of exactly the
        // limit passes.
        if (report.frames > most) {
            // A use with a limit below maxSeconds gets its own answer, as the sound may still suit
            // another use.
            const bool anyUse = SoundFiles::secondsFor(use) == SoundFiles::maxSeconds;
            return refuse(anyUse ? SoundProblem::tooLong : SoundProblem::tooLongForUse,
                          QStringLiteral("longer than %1 s").arg(SoundFiles::secondsFor(use)));
        }
    }
    // Asked before the count is trusted, as read() gives 0 for a failure as well as for the end.
    if (!decoder.error().isEmpty())
        return refuse(SoundProblem::unreadable, decoder.error(), ErrorKind::damaged);
    if (report.frames == 0)
        return refuse(SoundProblem::notAudio, QStringLiteral("no audio in it"));
    // A file cut short still opens; its header tells what is missing.
    if (decoder.exactLength() && decoder.declaredFrames() > report.frames)
        return refuse(SoundProblem::unreadable,
                      QStringLiteral("ends after %1 of its %2 frames").arg(report.frames).arg(decoder.declaredFrames()),
                      ErrorKind::damaged);
    report.bytes = bytes;
    return report;
}

QByteArray SoundFileCheck::bytesOf(const QString& source, QString* why)
{
    // The leading slash alone tells a user's file from an asset.
    if (!source.startsWith(u'/')) {
        QByteArray asset = SoundDecoder::asset(source);
        if (asset.isEmpty())
            *why = QStringLiteral("not among the assets");
        return asset;
    }
    // why is written only on failure, and must not be null.
    PooledUserFiles::Read read = PooledUserFiles::readNow(source, SoundFiles::maxBytes, "sound");
    if (read.error != ErrorKind::none)
        *why = QStringLiteral("cannot read the file");
    return read.bytes;
}

} // namespace klb
