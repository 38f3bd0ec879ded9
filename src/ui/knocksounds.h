#pragma once

#include "soundplayer.h"

#include <QObject>

#include <memory>

namespace klb {

class Settings;

// The knock screen's two sounds: the knock, and the chant that loops from
// the first knock after a stop. Each follows its volume setting live.
class KnockSounds final : public QObject {
    Q_OBJECT

public:
    // 诵经's choices, as koulingban.conf keeps them.
    enum ChantMode { chantAlways = 0, chantUntilSittingEnds = 1, chantNever = 2 };

    KnockSounds(const SoundPlayerFactory& sounds, Settings* settings, QObject* parent = nullptr);
    ~KnockSounds() override;

    // The knock, and the chant if it is not going yet; true when that started it.
    bool knock();
    void stop();
    // The chant alone, faded out; the next knock starts it again where 诵经 lets it.
    void stopChant();
    bool mantraPlaying() const { return m_mantraPlaying; }

private:
    void applyKnockVolume();
    void applyChantVolume();

    Settings* m_settings;
    std::unique_ptr<SoundPlayer> m_knock;
    std::unique_ptr<SoundPlayer> m_mantra;
    bool m_mantraPlaying = false;
};

} // namespace klb
