#pragma once

#include "meritstore.h"

#include <QPointer>

namespace klb {

class PreferenceSlot;
class PreferenceStore;

// The merit store of the shipped app: CreditData and SoundData over the
// process's preference store, whose health it follows.
class PreferenceMeritStore final : public MeritStore {
public:
    explicit PreferenceMeritStore(PreferenceSlot& slot);
    ~PreferenceMeritStore() override;
    Q_DISABLE_COPY_MOVE(PreferenceMeritStore)

    QFuture<qint64> loadCredit() override;
    QFuture<void> addCredit() override;
    QFuture<void> deleteCredit() override;
    QFuture<void> changeCredit(qint64 by) override;
    QFuture<bool> loadSound() override;
    QFuture<void> setSound(bool on) override;

    StoreHealth health() const override { return m_health; }
    void setHealthListener(std::function<void()> listener) override { m_listener = std::move(listener); }
    bool startAfresh() override;

private:
    // Every operation opens the shared store, or fails to: look again after each.
    template <typename T>
    QFuture<T> looked(QFuture<T> future)
    {
        refresh();
        return future;
    }
    void refresh();

    PreferenceSlot& m_slot;
    StoreHealth m_health = StoreHealth::ok;
    std::function<void()> m_listener;
    QPointer<PreferenceStore> m_watched;
};

} // namespace klb
