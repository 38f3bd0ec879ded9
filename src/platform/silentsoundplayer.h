#pragma once

#include "soundplayer.h"

namespace klb {

// Stands in where no audio output is wanted.
class SilentSoundPlayer final : public SoundPlayer {
public:
    void setSource(const QString&) override {}
    void setLooping(bool) override {}
    void play() override {}
    void stop() override {}
};

} // namespace klb
