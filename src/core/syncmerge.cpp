/*
 * Merges the files of all computers into one list of practices with their merit and knocks.
 * SyncMerge::merge() first folds files of the same machine together, then gathers what each
 * machine says of each practice id, decides which id stands for which, and last sums the figures
 * under the standing ids. Copies of one machine's file are joined by taking the larger figure,
 * while different machines are added up. Ordered maps and full tie-breaks keep the result from
 * hanging on the order of the files.
 */
#include "syncmerge.h"

#include "practicebook.h"
#include "saturating.h"

#include <algorithm>
#include <iterator>
#include <tuple>

namespace klb {

namespace {

// Newest by counter, wall time only breaking ties, then the machine id so that every computer agrees.
using Order = std::tuple<qint64, qint64, QString>;

// Both copies tell of the same computer's knocks, so figures are joined by maximum: adding them
// would count knocks twice. A day with 5 in one copy and 8 in the other becomes 8.
void foldPractice(SyncPractice& into, const SyncPractice& other)
{
    for (const auto& [day, knocks] : other.knocks.days) {
        qint64& mine = into.knocks.days[day];
        mine = std::max(mine, knocks);
    }
    for (std::size_t h = 0; h < into.knocks.hours.size(); ++h)
        into.knocks.hours[h] = std::max(into.knocks.hours[h], other.knocks.hours[h]);
    into.total = std::max(into.total, other.total);
    // A take-back in either copy stands: a copy from before it cannot put the knock back.
    std::vector<qint64> takenBack;
    // Needs both lists sorted and writes to a third, as the output may not overlap the inputs. {2,
    // 5} and {2, 7} give {2, 5, 7}, so a take-back present in both counts once.
    std::set_union(into.takenBack.begin(), into.takenBack.end(), other.takenBack.begin(), other.takenBack.end(),
                   std::back_inserter(takenBack));
    into.takenBack = std::move(takenBack);
    for (const SyncReset& reset : other.resets) {
        if (std::find(into.resets.begin(), into.resets.end(), reset) == into.resets.end())
            into.resets.push_back(reset);
    }
    // The name moves together with its counter and time; otherwise a later comparison would judge
    // the wrong rename.
    if (std::tie(other.renameCounter, other.renamedMs) > std::tie(into.renameCounter, into.renamedMs)) {
        into.name = other.name;
        into.renameCounter = other.renameCounter;
        into.renamedMs = other.renamedMs;
    }
    // 0 means the creation time is not known, so any known time replaces it and it never replaces
    // a known one.
    if (into.createdMs == 0 || (other.createdMs != 0 && other.createdMs < into.createdMs))
        into.createdMs = other.createdMs;
    into.deleted = into.deleted || other.deleted;
    into.deleteCounter = std::max(into.deleteCounter, other.deleteCounter);
    if (into.sameAs.isEmpty())
        into.sameAs = other.sameAs;
}

// The two vectors run in parallel: machines[i] wrote entries[i]. Returns null when there is no
// reset, else a pointer into the entries, valid as long as they are.
const SyncReset* newestReset(const std::vector<const SyncPractice*>& entries, const std::vector<QString>& machines)
{
    const SyncReset* newest = nullptr;
    Order newestOrder;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        for (const SyncReset& reset : entries[i]->resets) {
            Order order{reset.counter, reset.wallMs, machines[i]};
            if (newest == nullptr || order > newestOrder) {
                newest = &reset;
                newestOrder = std::move(order);
            }
        }
    }
    return newest;
}

// What all machines say of one id, before ids are joined; entries[i] comes from machines[i].
struct IdInfo {
    std::vector<const SyncPractice*> entries;
    std::vector<QString> machines;
    QString name;
    // Starts below any real order, so even a name with counter 0 and time 0 is taken.
    Order nameOrder{-1, -1, {}};
    qint64 createdMs = 0;
    bool deleted = false;
    qint64 counter = 0;
    QString sameAs;
};

} // namespace

// Keeps a's machine id, so both files must be of the same machine. Practices found in b alone are
// appended.
SyncFile SyncMerge::fold(const SyncFile& a, const SyncFile& b)
{
    SyncFile out = a;
    if (b.changedMs > out.changedMs) {
        out.changedMs = b.changedMs;
        out.machineName = b.machineName;
    }
    for (const SyncPractice& p : b.practices) {
        if (SyncPractice* mine = out.find(p.id))
            foldPractice(*mine, p);
        else
            out.practices.push_back(p);
    }
    return out;
}

// One lookup is enough, as merge() stores the final standing id and not a link in a chain. An
// unknown id comes back unchanged.
QString SyncMerged::standing(const QString& id) const
{
    const auto it = aliases.find(id);
    return it == aliases.end() ? id : it->second;
}

const SyncMerged::Practice* SyncMerged::find(const QString& id) const
{
    const auto it = practices.find(standing(id));
    return it == practices.end() ? nullptr : &it->second;
}

// An alias gives the same list as the id standing for it, and that id comes first.
std::vector<QString> SyncMerged::membersOf(const QString& id) const
{
    const QString stand = standing(id);
    std::vector<QString> members{stand};
    for (const auto& [alias, target] : aliases) {
        if (target == stand)
            members.push_back(alias);
    }
    return members;
}

SyncMerged SyncMerge::merge(const std::vector<SyncFile>& files)
{
    // Must outlive the passes below: the entries gathered in ids point into the practices held
    // here.
    std::map<QString, SyncFile> machines;
    for (const SyncFile& file : files) {
        auto it = machines.find(file.machine);
        if (it == machines.end())
            machines.emplace(file.machine, file);
        else
            it->second = fold(it->second, file);
    }

    SyncMerged merged;
    std::map<QString, IdInfo> ids;
    for (const auto& [machine, file] : machines) {
        merged.computers.push_back({machine, file.machineName, file.changedMs});
        for (const SyncPractice& p : file.practices) {
            IdInfo& info = ids[p.id];
            info.entries.push_back(&p);
            info.machines.push_back(machine);
            Order order{p.renameCounter, p.renamedMs, machine};
            if (order > info.nameOrder && !p.name.isEmpty()) {
                info.name = p.name;
                info.nameOrder = std::move(order);
            }
            if (info.createdMs == 0 || (p.createdMs != 0 && p.createdMs < info.createdMs))
                info.createdMs = p.createdMs;
            info.deleted = info.deleted || p.deleted;
            info.counter = std::max({info.counter, p.renameCounter, p.deleteCounter});
            for (const SyncReset& reset : p.resets)
                info.counter = std::max(info.counter, reset.counter);
            // Machines may name different ids; the smallest is taken so that every computer picks
            // the same. A practice naming itself is ignored.
            if (!p.sameAs.isEmpty() && p.sameAs != p.id && (info.sameAs.isEmpty() || p.sameAs < info.sameAs))
                info.sameAs = p.sameAs;
        }
    }

    // Who stands for whom: first what a computer adopted, then, among the rest, the oldest of each name.
    std::map<QString, QString> parent;
    for (const auto& [id, info] : ids) {
        // A link to an id that no file holds is dropped, so every id reached through parent can be
        // looked up in ids.
        if (!info.sameAs.isEmpty() && ids.count(info.sameAs) != 0)
            parent[id] = info.sameAs;
    }
    const auto root = [&parent, &ids](QString id) {
        for (std::size_t steps = 0; steps <= ids.size(); ++steps) {
            const auto it = parent.find(id);
            if (it == parent.end())
                return id;
            id = it->second;
        }
        return id; // a loop of sameAs: any member stands, the same one each time
    };
    std::map<QString, QString> oldestByName;
    for (const auto& [id, info] : ids) {
        // Deleted practices stay out of the name matching, so a new practice is not swallowed by a
        // deleted one of the same name. Ids already adopted are covered by the one they lead to.
        if (info.deleted || root(id) != id)
            continue;
        QString& oldest = oldestByName[PracticeBook::comparable(info.name)];
        if (oldest.isEmpty() || std::tie(info.createdMs, id) < std::tie(ids.at(oldest).createdMs, oldest))
            oldest = id;
    }
    for (const auto& [id, info] : ids) {
        if (info.deleted || root(id) != id)
            continue;
        const QString& oldest = oldestByName[PracticeBook::comparable(info.name)];
        // With A created at 100 and B at 200 under one name, B now leads to A. An id C that B had
        // adopted follows through root(): C to B to A.
        if (oldest != id)
            parent[id] = oldest;
    }

    for (const auto& [id, info] : ids) {
        const QString stand = root(id);
        if (stand != id)
            merged.aliases[id] = stand;
        SyncMerged::Practice& practice = merged.practices[stand];
        const IdInfo& standInfo = ids.at(stand);
        practice.id = stand;
        practice.name = standInfo.name;
        practice.createdMs = standInfo.createdMs;
        // Deleting any one of the joined ids deletes the whole practice.
        practice.deleted = practice.deleted || info.deleted;
        practice.counter = std::max(practice.counter, info.counter);

        // Kept under the id itself, not the standing one, because resets and their seen totals
        // belong to single ids.
        std::map<QString, qint64>& totals = merged.totals[id];
        std::map<QString, const SyncPractice*> byMachine;
        qint64 sum = 0;
        for (std::size_t i = 0; i < info.entries.size(); ++i) {
            totals[info.machines[i]] = info.entries[i]->total;
            byMachine[info.machines[i]] = info.entries[i];
            sum = saturatingAdd(sum, info.entries[i]->net());
            // Resets lower the merit below but leave these knocks whole.
            practice.knocks.add(info.entries[i]->knocks);
        }
        if (const SyncReset* reset = newestReset(info.entries, info.machines)) {
            for (const auto& [machine, seen] : reset->seen) {
                const auto entry = byMachine.find(machine);
                // A machine whose file is not among these added nothing to the sum, so there is
                // nothing to take off.
                if (entry == byMachine.end())
                    continue;
                // A computer's total never falls: what a reset saw of it is at most what it has now. Of
                // that, the knocks taken back are out of the sum already.
                const qint64 covered = std::min(seen, entry->second->total);
                // Take-backs within the covered part already left the sum through net(). With a
                // total of 10 and places 3 and 9 taken back, net is 8; a reset that saw 6 takes
                // off 6 - 1 = 5, leaving 3: knocks 7, 8 and 10.
                sum = saturatingAdd(sum, -(covered - entry->second->takenBackUpTo(covered)));
            }
        }
        // The floor applies to each id before adding, so one id cannot eat into the merit of
        // another joined with it.
        practice.merit = saturatingAdd(practice.merit, std::max<qint64>(sum, 0));
    }
    return merged;
}

} // namespace klb
