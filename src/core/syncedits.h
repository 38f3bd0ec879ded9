#pragma once

#include "syncmerge.h"

namespace klb {

// What this computer does to its own file: knocks, resets, renames and deletes, each as of what it has
// merged of the others'.
class SyncEdits final {
public:
    // The entry knocks of id go to here: the one that stands for it once adopted, made when missing.
    static SyncPractice& entry(SyncFile& own, const SyncMerged& merged, const QString& id);
    static void knock(SyncFile& own, const SyncMerged& merged, const QString& id, QDate day, int hour,
                      qint64 knocks = 1);
    // A reset of the practice and of every id it stands for, its counter above every counter seen, having
    // seen every computer's total as merged and this computer's as it is now.
    static void reset(SyncFile& own, const SyncMerged& merged, const QString& id, qint64 wallMs);
    // A knock made here taken back out of its day and hour (its merit goes by changeMerit).
    static void takeBack(SyncFile& own, const SyncMerged& merged, const QString& id, QDate day, int hour);
    // An undo's change of the merit: by > 0, a reset's merit back on top of what was knocked since (total
    // raised, so every computer's merge comes to it whatever reset it has seen); by < 0, the last knocks
    // taken back (marked in takenBack, total left as it is).
    static void changeMerit(SyncFile& own, const SyncMerged& merged, const QString& id, qint64 by);
    // A practice the folder has not seen yet is made by its first rename, at wallMs.
    static void rename(SyncFile& own, const SyncMerged& merged, const QString& id, const QString& name, qint64 wallMs);
    static void remove(SyncFile& own, const SyncMerged& merged, const QString& id);
    // Each own practice another stands for is marked so (sameAs), and its knocks go to that one from now
    // on; true when anything changed.
    static bool adopt(SyncFile& own, const SyncMerged& merged);
};

} // namespace klb
