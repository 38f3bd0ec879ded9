#include "deferredplayer.h"

#include "deferredsound.h"

namespace klb {

DeferredPlayer::DeferredPlayer(DeferredSound& sound)
    : m_sound(&sound)
{
}

DeferredPlayer::~DeferredPlayer()
{
    if (m_sound)
        m_sound->forget(this);
}

void DeferredPlayer::attach(std::unique_ptr<SoundPlayer> player)
{
    m_player = std::move(player);
    // Looping first: the source is prepared as a one-shot or a loop.
    if (m_looping)
        m_player->setLooping(true);
    if (!m_source.isEmpty())
        m_player->setSource(m_source);
    if (m_volume)
        m_player->setVolume(*m_volume);
}

void DeferredPlayer::setSource(const QString& assetName)
{
    m_source = assetName;
    if (m_player)
        m_player->setSource(assetName);
}

void DeferredPlayer::setLooping(bool looping)
{
    m_looping = looping;
    if (m_player)
        m_player->setLooping(looping);
}

void DeferredPlayer::play()
{
    // A knock before the first frame is heard all the same: the output is loaded for it.
    if (!m_player && m_sound)
        m_sound->load();
    if (m_player)
        m_player->play();
}

void DeferredPlayer::stop()
{
    if (m_player)
        m_player->stop();
}

void DeferredPlayer::setVolume(int percent)
{
    m_volume = percent;
    if (m_player)
        m_player->setVolume(percent);
}

} // namespace klb
