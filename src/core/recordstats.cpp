/*
 * Works out every figure but the current streak in one pass over the tally's days, which the map
 * yields oldest first. The first day seen, the runs and the best day all rely on that order; the
 * current streak is then counted backwards from today.
 */
#include "recordstats.h"

#include "saturating.h"

namespace klb {

QDate RecordStats::weekStart(QDate day)
{
    // dayOfWeek() is 1 for Monday to 7 for Sunday: a Wednesday goes back 2 days.
    return day.addDays(1 - day.dayOfWeek());
}

RecordStats RecordStats::of(const RecordTally& tally, QDate today)
{
    RecordStats s;
    const QDate monday = weekStart(today);
    const QDate first(today.year(), today.month(), 1);
    QDate runEnd;
    int run = 0;
    for (const auto& [day, knocks] : tally.days) {
        if (knocks <= 0)
            continue;
        if (!s.since.isValid())
            s.since = day;
        s.total = saturatingAdd(s.total, knocks);
        if (day == today)
            s.today = knocks;
        if (day >= monday && day <= today)
            s.week = saturatingAdd(s.week, knocks);
        if (day >= first && day <= today)
            s.month = saturatingAdd(s.month, knocks);
        // Strictly more, so the earliest of equal days stays best.
        if (knocks > s.bestDayKnocks) {
            s.bestDayKnocks = knocks;
            s.bestDay = day;
        }
        // Knocks on the 3rd, 4th and 6th give runs of 1, 2, 1.
        run = (runEnd.isValid() && runEnd.daysTo(day) == 1) ? run + 1 : 1;
        runEnd = day;
        s.longestStreak = std::max(s.longestStreak, run);
    }
    // Days after today (a clock set back) do not count towards the current streak.
    QDate day = tally.on(today) > 0 ? today : today.addDays(-1);
    while (tally.on(day) > 0) {
        ++s.streak;
        day = day.addDays(-1);
    }
    return s;
}

} // namespace klb
