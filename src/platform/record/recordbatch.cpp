/*
 * Folds successive changes to the record into one batch, so that a single write can stand for them
 * all. A merge first applies the later batch's clear and removals to what is already held, then
 * adds the later changes, so these survive.
 */
#include "recordbatch.h"

#include "saturating.h"

namespace klb {

RecordBatch RecordBatch::knock(const QString& practiceId, QDate day, int hour, qint64 count)
{
    RecordBatch batch;
    batch.knocks[{practiceId, day, hour}] = count;
    if (practiceId != Practice::firstId)
        batch.merits[practiceId] = {false, count};
    return batch;
}

bool RecordBatch::isEmpty() const
{
    return knocks.empty() && merits.empty() && !practices && removed.empty() && joined.empty() && !clear &&
           sittings.isEmpty();
}

void RecordBatch::merge(RecordBatch&& later)
{
    if (later.clear) {
        knocks.clear();
        clear = true;
    }
    // One joined into a practice removed goes with it, its rows not moved.
    std::set<QString> gone = later.removed;
    // Backwards, to follow chains: with A into B, then B into C, removing C takes B and then A;
    // forwards, A would be missed.
    for (auto it = joined.rbegin(); it != joined.rend(); ++it) {
        if (gone.contains(it->into))
            gone.insert(it->from);
    }
    std::erase_if(joined, [&](const Join& join) { return gone.contains(join.from) || gone.contains(join.into); });
    for (const QString& id : gone) {
        std::erase_if(knocks, [&](const auto& entry) { return std::get<0>(entry.first) == id; });
        merits.erase(id);
        sittings.removeIf([&](const SittingSummary& sitting) { return sitting.practiceId == id; });
        removed.insert(id);
    }
    for (const auto& [key, count] : later.knocks) {
        qint64& mine = knocks[key];
        mine = saturatingAdd(mine, count);
    }
    for (const auto& [id, merit] : later.merits) {
        // A new entry starts at no reset and 0. Adding 5, then a reset with 2, then 3 gives a
        // reset with 5.
        merits[id] = merits[id].then(merit);
        for (Join& join : joined) {
            if (merit.reset && join.into == id)
                join.merit = false;
        }
    }
    if (later.practices)
        practices = std::move(later.practices);
    sittings += later.sittings;
    // Appended last, so the resets and removals above touch only earlier joins.
    joined.insert(joined.end(), later.joined.begin(), later.joined.end());
}

} // namespace klb
