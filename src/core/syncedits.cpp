/*
 * Writes what is done on this computer into its own file, reading the merged view without changing
 * it. Knocks and merit changes go to the entry that stands for the practice, made on first use.
 * Resets, renames and deletes also take a counter one above the highest found in the merged view
 * and the file, which ranks them after everything seen so far.
 */
#include "syncedits.h"

#include "saturating.h"

#include <algorithm>
#include <iterator>

namespace klb {

namespace {

// Looks for exactly this id, without following what stands for it. The reference points into
// file.practices, so use it before another entry is added.
SyncPractice& own(SyncFile& file, const QString& id, const SyncMerged& merged)
{
    if (SyncPractice* p = file.find(id))
        return *p;
    SyncPractice p;
    p.id = id;
    if (const SyncMerged::Practice* known = merged.find(id)) {
        p.name = known->name;
        p.createdMs = known->createdMs;
    }
    file.practices.push_back(std::move(p));
    return file.practices.back();
}

// The file is searched as well because edits made since the merge are only there. With 4 merged, a
// first rename writes 5, and a second finds that 5 and takes 6.
qint64 counterOf(const SyncFile& file, const SyncMerged& merged, const QString& id)
{
    qint64 counter = 0;
    if (const SyncMerged::Practice* known = merged.find(id))
        counter = known->counter;
    for (const QString& member : merged.membersOf(id)) {
        if (const SyncPractice* p = file.find(member)) {
            counter = std::max({counter, p->renameCounter, p->deleteCounter});
            for (const SyncReset& reset : p->resets)
                counter = std::max(counter, reset.counter);
        }
    }
    return counter;
}

} // namespace

SyncPractice& SyncEdits::entry(SyncFile& file, const SyncMerged& merged, const QString& id)
{
    return own(file, merged.standing(id), merged);
}

void SyncEdits::knock(SyncFile& file, const SyncMerged& merged, const QString& id, QDate day, int hour, qint64 knocks)
{
    SyncPractice& p = entry(file, merged, id);
    p.knocks.add(day, hour, knocks);
    // Stops at the limit instead of overflowing.
    p.total = saturatingAdd(p.total, knocks);
}

void SyncEdits::takeBack(SyncFile& file, const SyncMerged& merged, const QString& id, QDate day, int hour)
{
    SyncPractice& p = entry(file, merged, id);
    // Only a knock the file holds: a day it never had stays as it is.
    if (p.knocks.on(day) <= 0)
        return;
    RecordTally knock;
    knock.add(day, hour, 1);
    p.knocks.subtract(knock);
}

void SyncEdits::changeMerit(SyncFile& file, const SyncMerged& merged, const QString& id, qint64 by)
{
    SyncPractice& p = entry(file, merged, id);
    if (by > 0) {
        p.total = saturatingAdd(p.total, by);
        return;
    }
    // The newest knocks not yet taken back, from the top down.
    std::vector<qint64> places;
    // With total 10, 9 already taken back and by -2, this picks 10, skips 9 and picks 8. It ends
    // early at place 1 when fewer are left, and by 0 picks none.
    for (qint64 place = p.total; place >= 1 && qint64(places.size()) < -by; --place) {
        if (!std::binary_search(p.takenBack.begin(), p.takenBack.end(), place))
            places.push_back(place);
    }
    std::vector<qint64> takenBack;
    // places runs downwards, so it is merged in reverse; takenBack has to stay ascending for the
    // binary search of the next call.
    std::merge(p.takenBack.begin(), p.takenBack.end(), places.rbegin(), places.rend(), std::back_inserter(takenBack));
    p.takenBack = std::move(takenBack);
}

void SyncEdits::reset(SyncFile& file, const SyncMerged& merged, const QString& id, qint64 wallMs)
{
    // Taken once before the loop, so all members share it; taken inside, each reset added would
    // raise the next one.
    const qint64 counter = counterOf(file, merged, id) + 1;
    for (const QString& member : merged.membersOf(id)) {
        // own() and not entry(), which would lead every member to the one standing for it.
        SyncPractice& p = own(file, member, merged);
        SyncReset reset{counter, wallMs, {}};
        const auto totals = merged.totals.find(member);
        if (totals != merged.totals.end())
            reset.seen = totals->second;
        // Replaces the merged figure for this computer, which may lag behind: merged at 100 with 3
        // knocks since, the reset has to cover 103.
        reset.seen[file.machine] = p.total;
        p.resets.push_back(std::move(reset));
    }
}

void SyncEdits::rename(SyncFile& file, const SyncMerged& merged, const QString& id, const QString& name, qint64 wallMs)
{
    const qint64 counter = counterOf(file, merged, id) + 1;
    // First told to the folder: made now, as far as the others can know, so that of two made under one name
    // apart the first stands, whatever their ids.
    const bool unknown = merged.find(id) == nullptr && file.find(merged.standing(id)) == nullptr;
    // This may create the entry, so unknown has to be settled before it.
    SyncPractice& p = entry(file, merged, id);
    if (unknown && p.createdMs == 0)
        p.createdMs = wallMs;
    p.name = name;
    p.renameCounter = counter;
    p.renamedMs = wallMs;
}

void SyncEdits::remove(SyncFile& file, const SyncMerged& merged, const QString& id)
{
    const qint64 counter = counterOf(file, merged, id) + 1;
    SyncPractice& p = entry(file, merged, id);
    // The entry stays, with its knocks and total, to carry the mark and its counter.
    p.deleted = true;
    p.deleteCounter = counter;
}

bool SyncEdits::adopt(SyncFile& file, const SyncMerged& merged)
{
    bool changed = false;
    for (SyncPractice& p : file.practices) {
        const QString stand = merged.standing(p.id);
        // Writes only a real change, so a second call with the same merged view returns false.
        if (stand != p.id && p.sameAs != stand) {
            p.sameAs = stand;
            changed = true;
        }
    }
    return changed;
}

} // namespace klb
