#pragma once

#include "soundplayer.h"

#include <QPointer>

namespace klb {

class PwEngine;

// A player of the native PipeWire engine; once the engine is gone it does nothing.
class PwSoundPlayer final : public SoundPlayer {
public:
    explicit PwSoundPlayer(PwEngine& engine);
    ~PwSoundPlayer() override;
    PwSoundPlayer(const PwSoundPlayer&) = delete;
    PwSoundPlayer& operator=(const PwSoundPlayer&) = delete;

    void setSource(const QString& assetName) override;
    void setLooping(bool looping) override;
    void play() override;
    void stop() override;
    void setVolume(int percent) override;

private:
    QPointer<PwEngine> m_engine;
    QString m_source;
    bool m_looping = false;
};

} // namespace klb
