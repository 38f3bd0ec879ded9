#pragma once

#include "meritstore.h"

namespace klb {

class SyncedCounts;

// The merit store as the sync folder has it: what it keeps stays this computer's own merit, and the merit it
// reads is every computer's, while the folder has been read.
class SyncedMeritStore final : public MeritStore {
public:
    SyncedMeritStore(MeritStore& local, SyncedCounts& synced);

    QFuture<qint64> loadCredit() override;
    QFuture<void> addCredit() override { return m_local.addCredit(); }
    QFuture<void> deleteCredit() override;
    // An undo's change: to this computer's count and to its file in the folder.
    QFuture<void> changeCredit(qint64 by) override;
    QFuture<bool> loadSound() override { return m_local.loadSound(); }
    QFuture<void> setSound(bool on) override { return m_local.setSound(on); }
    StoreHealth health() const override { return m_local.health(); }
    void setHealthListener(std::function<void()> listener) override { m_local.setHealthListener(std::move(listener)); }
    bool startAfresh() override { return m_local.startAfresh(); }

private:
    MeritStore& m_local;
    SyncedCounts& m_synced;
};

} // namespace klb
