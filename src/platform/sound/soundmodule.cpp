// The sound output as a module the app loads once its first frame is shown: libpulse and what
// libpulsecommon brings (libsndfile and its codecs, libsystemd, libgcrypt, libasyncns) stay out of the
// start. The sounds are read from the app's own compiled-in assets, or the user's own kept copies.
#include "audioengine.h"
#include "soundshelf.h"

#include <QStandardPaths>
#include <QtGlobal>

extern "C" Q_DECL_EXPORT klb::SoundOutput* klb_sound_output()
{
    return new klb::AudioEngine(QStandardPaths::writableLocation(QStandardPaths::CacheLocation) +
                                QStringLiteral("/sounds"));
}

// The user's own sounds, kept in dir.
extern "C" Q_DECL_EXPORT klb::SoundFiles* klb_sound_files(const QString* dir)
{
    return new klb::SoundShelf(*dir);
}
