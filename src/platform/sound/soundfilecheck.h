#pragma once

#include "soundfiles.h"

#include <QByteArray>
#include <QString>

namespace klb {

// Whether a file will do as one of the user's own sounds: read without waiting on it (a regular file
// of at most SoundFiles::maxBytes), then decoded in full, but never further than its use allows.
struct SoundFileCheck final {
    struct Report {
        SoundVerdict verdict;
        QString detail;    // why not, in English, for the console
        QString kind;      // what the decoder took it for: "wav", "flac", "ogg", "opus", "mp3"
        qint64 frames = 0; // decoded, at its own rate
        int rate = 0;
        QByteArray bytes; // the file, when it will do
    };

    static Report ofFile(const QString& path, SoundUse use);
    // The decoder's door: any bytes in, a sound or a clean refusal out.
    static Report ofBytes(const QByteArray& bytes, SoundUse use);
    // The compressed sound of a player's source: a compiled-in asset ("music/bell.mp3"), not copied, or
    // a file by its absolute path, read as ofFile reads one. Empty, with why, if there is none.
    static QByteArray bytesOf(const QString& source, QString* why);
};

} // namespace klb
