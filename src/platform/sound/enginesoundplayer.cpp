/*
 * Passes calls on to the engine through a QPointer, so a player that outlives it does nothing; a
 * change of source or loop flag stops the current sound before the new one is prepared.
 */
#include "enginesoundplayer.h"

#include "audioengine.h"

namespace klb {

EngineSoundPlayer::EngineSoundPlayer(AudioEngine& engine)
    : m_engine(&engine)
{
}

EngineSoundPlayer::~EngineSoundPlayer()
{
    if (m_engine)
        m_engine->stop(this);
}

void EngineSoundPlayer::setSource(const QString& assetName)
{
    if (assetName == m_source)
        return;
    stop();
    m_source = assetName;
    if (m_engine)
        m_engine->prepare(m_source, m_looping);
}

void EngineSoundPlayer::setLooping(bool looping)
{
    if (looping == m_looping)
        return;
    stop();
    m_looping = looping;
    if (m_engine)
        m_engine->prepare(m_source, m_looping);
}

void EngineSoundPlayer::play()
{
    if (!m_engine || m_source.isEmpty())
        return;
    // Only the loop call hands over this player, the same pointer that stop() passes later.
    if (m_looping)
        m_engine->playLoop(this, m_source);
    else
        m_engine->playOnce(m_source);
}

void EngineSoundPlayer::setVolume(int percent)
{
    if (m_engine)
        m_engine->setVolume(m_looping, percent);
}

void EngineSoundPlayer::stop()
{
    if (m_engine)
        m_engine->stop(this);
}

} // namespace klb
