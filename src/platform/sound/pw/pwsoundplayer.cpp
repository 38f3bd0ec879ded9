/*
 * Passes a player's calls on to the engine, giving the player's own address as the owner of its
 * loop; a one-shot is sent without an owner.
 */
#include "pwsoundplayer.h"

#include "pwengine.h"

namespace klb {

PwSoundPlayer::PwSoundPlayer(PwEngine& engine)
    : m_engine(&engine)
{
}

PwSoundPlayer::~PwSoundPlayer()
{
    if (m_engine)
        m_engine->stop(this);
}

void PwSoundPlayer::setSource(const QString& assetName)
{
    if (assetName == m_source)
        return;
    stop();
    m_source = assetName;
    if (m_engine)
        m_engine->prepare(m_source);
}

void PwSoundPlayer::setLooping(bool looping)
{
    if (looping == m_looping)
        return;
    // Otherwise a loop begun before the switch would play on.
    stop();
    m_looping = looping;
}

void PwSoundPlayer::play()
{
    if (!m_engine || m_source.isEmpty())
        return;
    if (m_looping)
        m_engine->playLoop(this, m_source);
    else
        m_engine->playOnce(m_source);
}

void PwSoundPlayer::setVolume(int percent)
{
    // The percent is not kept here; it goes to whichever kind m_looping names at this moment.
    if (m_engine)
        m_engine->setVolume(m_looping, percent);
}

void PwSoundPlayer::stop()
{
    if (m_engine)
        m_engine->stop(this);
}

} // namespace klb
