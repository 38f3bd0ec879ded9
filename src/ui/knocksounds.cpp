/*
 * Plays a knock on each call and keeps a looping chant going beneath it, through two players from
 * the same factory. m_mantraPlaying is this class's own record of the chant: knock() sets it,
 * stop() and stopChant() clear it, and a change of chant file reads it to decide whether to play
 * again. With settings, sources and volumes follow the settings' signals; without them the default
 * assets play and no volume is ever set.
 */
#include "knocksounds.h"

#include "settings.h"
#include "soundfiles.h"

namespace klb {

KnockSounds::KnockSounds(const SoundPlayerFactory& sounds, Settings* settings, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_knock(sounds())
    , m_mantra(sounds())
{
    const auto source = [settings](SoundUse use) {
        return settings ? SoundFiles::sourceOf(*settings, use) : SoundFiles::defaultAsset(use);
    };
    m_knock->setSource(source(SoundUse::knock));
    m_mantra->setSource(source(SoundUse::chant));
    m_mantra->setLooping(true);
    if (!m_settings)
        return;
    // The next knock is the new sound; a chant going on fades out and starts again as the new one.
    connect(m_settings, &Settings::knockFileChanged, this,
            [this] { m_knock->setSource(SoundFiles::sourceOf(*m_settings, SoundUse::knock)); });
    connect(m_settings, &Settings::chantFileChanged, this, [this] {
        m_mantra->setSource(SoundFiles::sourceOf(*m_settings, SoundUse::chant));
        if (m_mantraPlaying)
            m_mantra->play();
    });
    connect(m_settings, &Settings::knockVolumeChanged, this, &KnockSounds::applyKnockVolume);
    connect(m_settings, &Settings::chantVolumeChanged, this, &KnockSounds::applyChantVolume);
    // Choosing 不播放 ends a chant at once; leaving that choice starts nothing, as the chant waits
    // for the next knock.
    connect(m_settings, &Settings::chantModeChanged, this, [this](int mode) {
        if (mode == chantNever)
            stopChant();
    });
    // At the normal level nothing needs saying to the engine before the first frame.
    if (m_settings->knockVolume() != Settings::knockVolumeDeclared.fallback)
        applyKnockVolume();
    if (m_settings->chantVolume() != Settings::chantVolumeDeclared.fallback)
        applyChantVolume();
}

KnockSounds::~KnockSounds() = default;

bool KnockSounds::knock()
{
    m_knock->play();
    // 诵经: 不播放 leaves the knocks alone.
    if (m_mantraPlaying || (m_settings && m_settings->chantMode() == chantNever))
        return false;
    // Reached only with no chant going, so fast knocks never restart the loop; the true result
    // tells the caller that the chant's state changed.
    m_mantra->play();
    m_mantraPlaying = true;
    return true;
}

void KnockSounds::stop()
{
    m_knock->stop();
    m_mantra->stop();
    m_mantraPlaying = false;
}

void KnockSounds::stopChant()
{
    if (!m_mantraPlaying)
        return;
    m_mantra->stop();
    m_mantraPlaying = false;
}

void KnockSounds::applyKnockVolume()
{
    // Needs m_settings: the constructor returns before the calls and connections that lead here
    // when it is null.
    m_knock->setVolume(m_settings->knockVolume());
}

void KnockSounds::applyChantVolume()
{
    m_mantra->setVolume(m_settings->chantVolume());
}

} // namespace klb
