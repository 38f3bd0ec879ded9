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
    return knocks.empty() && merits.empty() && !practices && removed.empty() && !clear && sittings.isEmpty();
}

void RecordBatch::merge(RecordBatch&& later)
{
    if (later.clear) {
        knocks.clear();
        clear = true;
    }
    for (const QString& id : later.removed) {
        std::erase_if(knocks, [&](const auto& entry) { return std::get<0>(entry.first) == id; });
        merits.erase(id);
        sittings.removeIf([&](const SittingSummary& sitting) { return sitting.practiceId == id; });
        removed.insert(id);
    }
    for (const auto& [key, count] : later.knocks) {
        qint64& mine = knocks[key];
        mine = saturatingAdd(mine, count);
    }
    for (const auto& [id, merit] : later.merits)
        merits[id] = merits[id].then(merit);
    if (later.practices)
        practices = std::move(later.practices);
    sittings += later.sittings;
}

} // namespace klb
