#pragma once

#include "soundoutput.h"

#include <QList>
#include <QObject>

#include <functional>

namespace klb {

class DeferredPlayer;

// The sound output, loaded once the first frame is shown, or at a play before that: its libraries
// cost the start nothing. Until then its players keep what is asked of them and hand it on.
class DeferredSound final : public QObject, public SoundOutput {
    Q_OBJECT
public:
    // Null when the output cannot be had; the players then stay silent.
    using Loader = std::function<std::unique_ptr<SoundOutput>()>;

    explicit DeferredSound(Loader load, QObject* parent = nullptr);
    ~DeferredSound() override;
    Q_DISABLE_COPY_MOVE(DeferredSound)

    std::unique_ptr<SoundPlayer> createPlayer() override;
    // Loads the output, gives every player its own, then warms the output up.
    void warmUp() override;
    // Handed on to the output once it is loaded; an output that cannot be loaded is unavailable.
    void onAvailability(AvailabilityHandler handler) override;

    // Loads the output, once; true when there is one.
    bool load();

private:
    friend class DeferredPlayer;
    void forget(DeferredPlayer* player);

    Loader m_load;
    bool m_tried = false;
    std::unique_ptr<SoundOutput> m_output;
    AvailabilityHandler m_availability;
    QList<DeferredPlayer*> m_waiting;
};

} // namespace klb
