#include "knocksounds.h"

#include "settings.h"

namespace klb {

KnockSounds::KnockSounds(const SoundPlayerFactory& sounds, Settings* settings, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_knock(sounds())
    , m_mantra(sounds())
{
    m_knock->setSource(QStringLiteral("music/qorvane.mp3"));
    m_mantra->setSource(QStringLiteral("music/the_great_compassion_mantra.mp3"));
    m_mantra->setLooping(true);
    if (!m_settings)
        return;
    connect(m_settings, &Settings::knockVolumeChanged, this, &KnockSounds::applyKnockVolume);
    connect(m_settings, &Settings::chantVolumeChanged, this, &KnockSounds::applyChantVolume);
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
    if (m_mantraPlaying)
        return false;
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

void KnockSounds::applyKnockVolume()
{
    m_knock->setVolume(m_settings->knockVolume());
}

void KnockSounds::applyChantVolume()
{
    m_mantra->setVolume(m_settings->chantVolume());
}

} // namespace klb
