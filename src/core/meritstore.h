#pragma once

#include "storehealth.h"

#include <QFuture>
#include <QtGlobal>

#include <functional>

namespace klb {

// What the knock screen keeps across runs: the merit count and the sound
// switch. Operations take effect in the order they are issued; a failed one
// fails its future.
class MeritStore {
public:
    virtual ~MeritStore() = default;

    virtual QFuture<qint64> loadCredit() = 0;
    virtual QFuture<void> addCredit() = 0;
    virtual QFuture<void> deleteCredit() = 0;
    // Adds by (negative: takes away) to the stored merit, which stays between 0 and the largest count.
    virtual QFuture<void> changeCredit(qint64 by) = 0;
    virtual QFuture<bool> loadSound() = 0;
    virtual QFuture<void> setSound(bool on) = 0;

    virtual StoreHealth health() const = 0;
    // Called on the event loop whenever health() changes.
    virtual void setHealthListener(std::function<void()> listener) = 0;
    // Keeps what could not be read under a new name beside it and starts an
    // empty store; false when that cannot be done, and then nothing changed.
    virtual bool startAfresh() = 0;
};

} // namespace klb
