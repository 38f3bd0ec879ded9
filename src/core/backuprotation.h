#pragma once

#include <QDate>
#include <QList>

namespace klb {

// Which daily backups to keep: the last few days that have one, and the
// first of each recent month, so a mistake noticed late can still be undone.
struct BackupRotation final {
    static constexpr int lastDays = 7;
    static constexpr int lastMonths = 12;

    // Of the days that have a backup, those to remove on today. Of the days
    // after today (the clock was set back), the last lastDays stay.
    static QList<QDate> expired(QList<QDate> days, QDate today);
};

} // namespace klb
