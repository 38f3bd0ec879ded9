#pragma once

#include "soundplayer.h"

#include <QPointer>

namespace klb {

// A player of either sound engine (libpulse's or PipeWire's native one): a one-shot sound goes to the
// engine's voices, a looping one to its loop output; once the engine is gone it does nothing.
template <class Engine>
class EnginePlayer final : public SoundPlayer {
public:
    explicit EnginePlayer(Engine& engine)
        : m_engine(&engine)
    {
    }
    ~EnginePlayer() override
    {
        if (m_engine)
            m_engine->stop(this);
    }
    EnginePlayer(const EnginePlayer&) = delete;
    EnginePlayer& operator=(const EnginePlayer&) = delete;

    void setSource(const QString& assetName) override
    {
        if (assetName == m_source)
            return;
        stop();
        m_source = assetName;
        if (m_engine)
            m_engine->prepare(m_source, m_looping);
    }

    void setLooping(bool looping) override
    {
        if (looping == m_looping)
            return;
        stop();
        m_looping = looping;
        if (m_engine)
            m_engine->prepare(m_source, m_looping);
    }

    void play() override
    {
        if (!m_engine || m_source.isEmpty())
            return;
        if (m_looping)
            m_engine->playLoop(this, m_source);
        else
            m_engine->playOnce(m_source);
    }

    void stop() override
    {
        if (m_engine)
            m_engine->stop(this);
    }

    void setVolume(int percent) override
    {
        if (m_engine)
            m_engine->setVolume(m_looping, percent);
    }

private:
    QPointer<Engine> m_engine;
    QString m_source;
    bool m_looping = false;
};

} // namespace klb
