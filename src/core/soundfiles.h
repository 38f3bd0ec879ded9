#pragma once

#include "errorkind.h"

#include <QObject>
#include <QString>

namespace klb {

class Settings;

// The three sounds a person may choose a file of their own for.
enum class SoundUse { knock, chant, bell };

// Why a picked file was not taken.
enum class SoundProblem {
    none,
    tooBig,        // more than maxBytes
    tooLong,       // more than maxSeconds
    tooLongForUse, // a knock or a bell longer than its use allows
    notAudio,      // no sound the decoder knows
    unreadable,    // with an ErrorKind: not a file, no permission, damaged
    notKept,       // read, but its copy could not be written (with an ErrorKind)
};

struct SoundVerdict {
    SoundProblem problem = SoundProblem::none;
    ErrorKind kind = ErrorKind::none; // with unreadable and notKept
    QString kept;                     // the copy that plays from now on, when taken
    bool ok() const { return problem == SoundProblem::none; }
};

// The user's own sounds: a picked file is decoded in full elsewhere, and if it will do, copied into the
// app's own folder, where it plays from; moving or deleting the original never silences the app. Both
// calls return at once; each answer comes as a signal on the UI thread, in the order asked.
class SoundFiles : public QObject {
    Q_OBJECT

public:
    static constexpr qint64 maxBytes = 50LL << 20;
    static constexpr int maxSeconds = 10 * 60;
    // A knock rings out under the next: at 20 a second a longer one would pile up. A bell is held
    // decoded whole for its voices.
    static constexpr int knockSeconds = 2;
    static constexpr int bellSeconds = 30;
    static int secondsFor(SoundUse use);

    using QObject::QObject;

    // Decodes path in full; if it will do for use, keeps a copy and answers with its path.
    virtual void take(SoundUse use, const QString& path) = 0;
    // Whether a copy kept before is one of the app's own and still reads as a sound.
    virtual void check(SoundUse use, const QString& kept) = 0;

    // What 设置 shows of a kept copy: the name the person's file had.
    static QString shownName(const QString& kept);
    // "knock", "chant", "bell": how the copies of each use are named.
    static QString useName(SoundUse use);
    // The built-in sound of each use, by its asset name.
    static QString defaultAsset(SoundUse use);
    // The kept copy chosen for a use in the settings; empty for 默认.
    static QString chosen(const Settings& settings, SoundUse use);
    static void choose(Settings& settings, SoundUse use, const QString& kept);
    // What its player plays: the chosen copy, or the built-in sound.
    static QString sourceOf(const Settings& settings, SoundUse use);

signals:
    void taken(klb::SoundUse use, const QString& path, const klb::SoundVerdict& verdict);
    void checked(klb::SoundUse use, const QString& kept, const klb::SoundVerdict& verdict);
};

} // namespace klb
