#include "soundfiles.h"

namespace klb {

int SoundFiles::secondsFor(SoundUse use)
{
    switch (use) {
    case SoundUse::knock:
        return knockSeconds;
    case SoundUse::bell:
        return bellSeconds;
    case SoundUse::chant:
        break;
    }
    return maxSeconds;
}

QString SoundFiles::useName(SoundUse use)
{
    switch (use) {
    case SoundUse::knock:
        return QStringLiteral("knock");
    case SoundUse::chant:
        return QStringLiteral("chant");
    case SoundUse::bell:
        break;
    }
    return QStringLiteral("bell");
}

QString SoundFiles::shownName(const QString& kept)
{
    // A copy is named <use>-<hash>-<the file's own name>.
    const QString name = kept.section(u'/', -1);
    const QString shown = name.section(u'-', 2);
    return shown.isEmpty() ? name : shown;
}

} // namespace klb
