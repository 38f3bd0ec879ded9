#pragma once

#include "soundplayer.h"

#include <functional>
#include <memory>

namespace klb {

// Where the players' sounds go: the desktop's sound server.
class SoundOutput {
public:
    virtual ~SoundOutput() = default;

    // A player that outlives the output does nothing.
    virtual std::unique_ptr<SoundPlayer> createPlayer() = 0;
    // Connects and decodes the short sounds the players made so far will need. Called once the first
    // frame is shown; without it all happens on first play.
    virtual void warmUp() = 0;

    // Whether the sound server can be reached. The handler is called on the UI thread each time that
    // changes (first when a try to reach it has failed); until then the output counts as available.
    using AvailabilityHandler = std::function<void(bool available)>;
    virtual void onAvailability(AvailabilityHandler handler) = 0;
};

} // namespace klb
