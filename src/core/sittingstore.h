#pragma once

#include "sitting.h"

#include <QList>

#include <functional>

namespace klb {

// Where the last sittings are kept across runs. Neither call is waited for; what fails is said on the
// console, and the sittings of this run stay on screen either way.
class SittingStore {
public:
    // replaced: what is kept has been replaced as a whole (a restored backup's), without this run's
    // sittings ended before it.
    using Loaded = std::function<void(const QList<SittingSummary>& sittings, bool replaced)>;

    virtual ~SittingStore() = default;
    // The kept sittings, newest first, handed to done on the caller's thread once they are read (none
    // when there are none), and again each time they are replaced.
    virtual void load(Loaded done) = 0;
    // A sitting that has just ended, kept ahead of every one before it (also where those have not been
    // read yet), the oldest beyond Sitting::keptSittings let go.
    virtual void keep(const SittingSummary& ended) = 0;
};

} // namespace klb
