#pragma once

#include "soundplayer.h"

#include <QString>

#include <optional>

namespace klb {

class DeferredSound;

// A player of a sound output not loaded yet: it keeps its source, looping and volume, and hands
// them on with every later call to the output's own player once there is one.
class DeferredPlayer final : public SoundPlayer {
public:
    explicit DeferredPlayer(DeferredSound& sound);
    ~DeferredPlayer() override;
    Q_DISABLE_COPY_MOVE(DeferredPlayer)

    void setSource(const QString& assetName) override;
    void setLooping(bool looping) override;
    void play() override;
    void stop() override;
    void setVolume(int percent) override;

private:
    friend class DeferredSound;
    // The output's player, given what was asked of this one so far.
    void attach(std::unique_ptr<SoundPlayer> player);
    // The output has been tried (or is going): nothing to wait for any more.
    void orphan() { m_sound = nullptr; }

    DeferredSound* m_sound;
    std::unique_ptr<SoundPlayer> m_player;
    QString m_source;
    bool m_looping = false;
    std::optional<int> m_volume;
};

} // namespace klb
