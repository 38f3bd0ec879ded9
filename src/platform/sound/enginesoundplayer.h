#pragma once

#include "soundplayer.h"

#include <QPointer>

namespace klb {

class AudioEngine;

// The engine's player: a one-shot sound goes to its voice pool, a looping one to its loop output.
class EngineSoundPlayer final : public SoundPlayer {
public:
    explicit EngineSoundPlayer(AudioEngine& engine);
    ~EngineSoundPlayer() override;

    void setSource(const QString& assetName) override;
    void setLooping(bool looping) override;
    void play() override;
    void stop() override;
    void setVolume(int percent) override;

private:
    QPointer<AudioEngine> m_engine;
    QString m_source;
    bool m_looping = false;
};

} // namespace klb
