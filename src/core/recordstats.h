#pragma once

#include "recordtally.h"

#include <QDate>

namespace klb {

// The figures of the statistics screen, worked out from a tally as of a given day.
// Weeks start on Monday.
struct RecordStats final {
    qint64 today = 0;
    qint64 week = 0;
    qint64 month = 0;
    qint64 total = 0;
    // Days in a row with at least one knock, ending today, or yesterday while
    // today has none yet.
    int streak = 0;
    int longestStreak = 0;
    QDate bestDay;
    qint64 bestDayKnocks = 0;
    // The first recorded day; invalid for an empty record.
    QDate since;

    static RecordStats of(const RecordTally& tally, QDate today);
    static QDate weekStart(QDate day);
};

} // namespace klb
