#pragma once

#include "practice.h"
#include "recordtally.h"
#include "saturating.h"
#include "sitting.h"

#include <QDate>
#include <QList>
#include <QString>

#include <map>
#include <optional>
#include <set>
#include <tuple>
#include <utility>
#include <vector>

namespace klb {

// What one transaction of the record changes: all of it is written, or none.
struct RecordBatch final {
    // Knocks per practice, local day and hour; hour -1 for knocks without an hour.
    using Knocks = std::map<std::tuple<QString, QDate, int>, qint64>;
    // A practice's merit (every one's but 功德's, which the preference file keeps): set to 0 first
    // when reset, then raised.
    struct Merit {
        bool reset = false;
        qint64 add = 0;

        // This, then later.
        Merit then(Merit later) const { return later.reset ? later : Merit{reset, saturatingAdd(add, later.add)}; }
        qint64 onto(qint64 merit) const { return reset ? add : saturatingAdd(merit, add); }
    };

    Knocks knocks;
    std::map<QString, Merit> merits;
    // The whole list in its order, when it changed.
    std::optional<std::vector<Practice>> practices;
    // Practices whose rows and merit go.
    std::set<QString> removed;
    // Practices joined into another, in their order, after all else: rows, sittings and merit
    // of the first move to the second, and its place in the list if the second has none.
    struct Join {
        QString from;
        QString into;
        // false once the second's merit was reset after the join: the first's merit goes with it.
        bool merit = true;
    };
    std::vector<Join> joined;
    // Every practice's knocks go (not the list, not the merits, not the sittings).
    bool clear = false;
    // Sittings ended, oldest first, each kept ahead of those before it.
    QList<SittingSummary> sittings;

    // One knock of the practice (count -1: taken back): its merit changed too, but 功德's.
    static RecordBatch knock(const QString& practiceId, QDate day, int hour, qint64 count = 1);

    bool isEmpty() const;
    // What came after this, on top of it: a later clear or removal drops what it removes.
    void merge(RecordBatch&& later);
};

// What a record holds, as read.
struct RecordContents final {
    std::map<QString, RecordTally> tallies;
    // Their sum, worked out where they are read (off the UI thread); empty when there is only one.
    RecordTally all;
    // In their order; empty in a file that has no list.
    std::vector<Practice> practices;
    std::map<QString, qint64> merits;
    // The last sittings, newest first.
    QList<SittingSummary> sittings;
};

} // namespace klb
