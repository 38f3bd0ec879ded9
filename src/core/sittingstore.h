#pragma once

#include "sitting.h"

#include <QByteArray>
#include <QList>

#include <functional>

namespace klb {

// Where the last sittings are kept across runs. Neither call is waited for; what fails is said on the
// console, and the sittings of this run stay on screen either way.
class SittingStore {
public:
    using Loaded = std::function<void(const QList<SittingSummary>& sittings)>;

    virtual ~SittingStore() = default;
    // The kept sittings, newest first, handed to done on the caller's thread: none when there are none
    // or they cannot be read.
    virtual void load(Loaded done) = 0;
    // This run's ended sittings, newest first, kept ahead of the earlier runs' (also where the kept ones
    // have not been read yet), the oldest beyond Sitting::keptSittings let go.
    virtual void keep(const QList<SittingSummary>& endedThisRun) = 0;

    // The kept form: a JSON array of {start, seconds, knocks, practice}, newest first.
    static QByteArray encode(const QList<SittingSummary>& sittings);
    // Entries that cannot be read are left out; at most Sitting::keptSittings are read.
    static QList<SittingSummary> decode(const QByteArray& bytes, bool* readable = nullptr);
};

} // namespace klb
