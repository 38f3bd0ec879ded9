#include "backuprotation.h"

#include <algorithm>
#include <set>

namespace klb {

QList<QDate> BackupRotation::expired(QList<QDate> days, QDate today)
{
    std::sort(days.begin(), days.end());
    const auto duplicates = std::unique(days.begin(), days.end());
    days.resize(duplicates - days.begin());
    std::set<QDate> kept;
    // Newest first: the last days that have one, and apart from them the last few of those after
    // today (made while the clock ran ahead), never more.
    int recent = 0;
    int ahead = 0;
    for (auto it = days.rbegin(); it != days.rend(); ++it) {
        int& count = *it > today ? ahead : recent;
        if (count++ < lastDays)
            kept.insert(*it);
    }
    // Oldest first: the first of each of the last months, this one included.
    const QDate firstMonth = QDate(today.year(), today.month(), 1).addMonths(1 - lastMonths);
    QDate month;
    for (const QDate& day : days) {
        const QDate itsMonth(day.year(), day.month(), 1);
        if (itsMonth >= firstMonth && day <= today && itsMonth != month)
            kept.insert(day);
        month = itsMonth;
    }
    QList<QDate> out;
    for (const QDate& day : days) {
        if (!kept.contains(day))
            out << day;
    }
    return out;
}

} // namespace klb
