#pragma once

#include <QString>

#include <functional>
#include <memory>

namespace klb {

// One player per sound. None of the calls is awaited: a player that cannot
// sound says so once on the console and stays silent.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;

    // assetName is relative to the asset root, e.g. "music/qorvane.mp3".
    virtual void setSource(const QString& assetName) = 0;
    // A looping player starts again from the beginning each time it ends.
    virtual void setLooping(bool looping) = 0;
    // Starts playback; on a non-looping player every call is heard, also
    // while an earlier one still sounds.
    virtual void play() = 0;
    virtual void stop() = 0;
    // 0–100 % of the normal level, at once, also while it sounds; 0 is
    // silence with the sound still going.
    virtual void setVolume(int percent) = 0;
};

using SoundPlayerFactory = std::function<std::unique_ptr<SoundPlayer>()>;

} // namespace klb
