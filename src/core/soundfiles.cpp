/*
 * Answers what differs between the uses of a sound from one table, and leads each use to its own
 * setting. An empty kept path means the built-in sound throughout: choose() resets the setting on
 * it, and sourceOf() falls back to the asset.
 */
#include "soundfiles.h"

#include "settings.h"

#include <array>

namespace klb {

namespace {

// By SoundUse: how its copies are named, its built-in sound, how long it may be.
struct UseEntry {
    const char* name;
    const char* asset;
    int seconds;
};
// Indexed by the value of SoundUse, so the rows must stay in the enum's order; swapped rows would
// still compile.
constexpr std::array<UseEntry, 3> uses{{
    {"knock", "music/qorvane.mp3", SoundFiles::knockSeconds},
    {"chant", "music/the_great_compassion_mantra.mp3", SoundFiles::maxSeconds},
    {"bell", "music/bell.mp3", SoundFiles::bellSeconds},
}};

const UseEntry& entry(SoundUse use)
{
    // at() throws on a value beyond the table, where [] would read past its end.
    return uses.at(std::size_t(use));
}

} // namespace

int SoundFiles::secondsFor(SoundUse use)
{
    return entry(use).seconds;
}

QString SoundFiles::useName(SoundUse use)
{
    return QLatin1String(entry(use).name);
}

QString SoundFiles::shownName(const QString& kept)
{
    // A copy is named <use>-<hash>-<the file's own name>.
    const QString name = kept.section(u'/', -1);
    // Takes everything from the third part on, so dashes in the person's own name survive:
    // "knock-ab12-my-file.mp3" gives "my-file.mp3". A name with fewer than two dashes leaves
    // nothing and is shown whole.
    const QString shown = name.section(u'-', 2);
    return shown.isEmpty() ? name : shown;
}

QString SoundFiles::defaultAsset(SoundUse use)
{
    return QLatin1String(entry(use).asset);
}

QString SoundFiles::chosen(const Settings& settings, SoundUse use)
{
    switch (use) {
    case SoundUse::knock:
        return settings.knockFile();
    case SoundUse::chant:
        return settings.chantFile();
    case SoundUse::bell:
        break;
    }
    return settings.bellFile();
}

void SoundFiles::choose(Settings& settings, SoundUse use, const QString& kept)
{
    switch (use) {
    case SoundUse::knock:
        return kept.isEmpty() ? settings.resetKnockFile() : settings.setKnockFile(kept);
    case SoundUse::chant:
        return kept.isEmpty() ? settings.resetChantFile() : settings.setChantFile(kept);
    case SoundUse::bell:
        break;
    }
    return kept.isEmpty() ? settings.resetBellFile() : settings.setBellFile(kept);
}

QString SoundFiles::sourceOf(const Settings& settings, SoundUse use)
{
    const QString kept = chosen(settings, use);
    return kept.isEmpty() ? defaultAsset(use) : kept;
}

} // namespace klb
