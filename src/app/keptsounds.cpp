/*
 * Has the kept sound files checked and clears the setting of each one that fails. check() only
 * sends the requests; verdicts arrive through the signal connected in the constructor.
 */
#include "keptsounds.h"

#include "console.h"
#include "messages.h"
#include "settings.h"
#include "soundfilessection.h"

#include <utility>

namespace klb {

KeptSounds::KeptSounds(SoundFiles& files, Settings& settings, Tell tell, QObject* parent)
    : QObject(parent)
    , m_files(files)
    , m_settings(settings)
    , m_tell(std::move(tell))
{
    connect(&m_files, &SoundFiles::checked, this, &KeptSounds::checked);
}

void KeptSounds::check()
{
    for (const SoundUse use : {SoundUse::knock, SoundUse::chant, SoundUse::bell}) {
        // A use with no sound of its own has nothing to check and is skipped.
        if (const QString kept = SoundFiles::chosen(m_settings, use); !kept.isEmpty())
            m_files.check(use, kept);
    }
}

void KeptSounds::checked(SoundUse use, const QString& kept, const SoundVerdict& verdict)
{
    // Chosen anew meanwhile: that one was checked as it was taken.
    if (verdict.ok() || SoundFiles::chosen(m_settings, use) != kept)
        return;
    Console::line(QStringLiteral("sound: the %1 goes back to the default").arg(SoundFiles::useName(use)));
    // An empty choice clears this use only; the others keep theirs. The callback is optional, the
    // console line is not.
    SoundFiles::choose(m_settings, use, {});
    if (m_tell)
        m_tell(Messages::text(Message::soundKeptLost).arg(SoundFilesSection::label(use)));
}

} // namespace klb
