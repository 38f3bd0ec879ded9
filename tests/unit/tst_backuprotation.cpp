#include "backuprotation.h"

#include <QTest>

#include <set>

using namespace klb;

namespace {

// One backup a day from start to today (except the days skipped), rotated after each one as the app does.
std::set<QDate> simulate(QDate start, int days, const std::set<int>& skipped = {})
{
    // The days that still have a backup. Being a set it stays in ascending order, which is the
    // order expired is handed the days in and names prints them in.
    std::set<QDate> kept;
    for (int d = 0; d < days; ++d) {
        const QDate today = start.addDays(d);
        if (skipped.contains(d))
            continue;
        // Today's backup is added before the rotation is asked, so it counts as one of the last 7
        // days.
        kept.insert(today);
        const QList<QDate> expired = BackupRotation::expired(QList<QDate>(kept.begin(), kept.end()), today);
        for (const QDate& day : expired) {
            if (!kept.erase(day))
                qWarning("asked to remove %s, which has no backup", qPrintable(day.toString(Qt::ISODate)));
        }
    }
    return kept;
}

QStringList names(const std::set<QDate>& days)
{
    QStringList out;
    for (const QDate& day : days)
        out << day.toString(Qt::ISODate);
    return out;
}

} // namespace

class TestBackupRotation final : public QObject {
    Q_OBJECT

private slots:
    void fourHundredDays()
    {
        // Ends on 2026-12-17: the last 7 days are 11..17 December, and the first of each month
        // from January to December 2026 (1 December is not among the last 7).
        const QDate end(2026, 12, 17);
        // 400 days with both ends counted: 399 days before 2026-12-17 is 2025-11-13. That reaches
        // into November and December 2025, whose first backups must have been dropped by the end.
        const std::set<QDate> kept = simulate(end.addDays(-399), 400);
        QStringList expected;
        for (int m = 1; m <= 12; ++m)
            expected << QDate(2026, m, 1).toString(Qt::ISODate);
        for (int d = 11; d <= 17; ++d)
            expected << QDate(2026, 12, d).toString(Qt::ISODate);
        QCOMPARE(names(kept), expected);
        QCOMPARE(int(kept.size()), BackupRotation::lastDays + BackupRotation::lastMonths);
    }

    void everyDayOfFourHundredKeepsTheRule()
    {
        const QDate start(2025, 11, 13);
        std::set<QDate> kept;
        for (int d = 0; d < 400; ++d) {
            const QDate today = start.addDays(d);
            // Replays the whole history from the start for each length, so the rule is checked as
            // it stood on each of the 400 evenings and not just on the last.
            kept = simulate(start, d + 1);
            // Never more than 7 + 12, and always the last 7 days.
            QVERIFY(int(kept.size()) <= BackupRotation::lastDays + BackupRotation::lastMonths);
            // The bound on d matters in the first week: on the third day (d = 2) only three
            // backups can exist.
            for (int back = 0; back < BackupRotation::lastDays && back <= d; ++back)
                QVERIFY2(kept.contains(today.addDays(-back)), qPrintable(today.toString(Qt::ISODate)));
            // And the first backup of each of the last 12 months that has one.
            for (int m = 0; m < BackupRotation::lastMonths; ++m) {
                const QDate month = QDate(today.year(), today.month(), 1).addMonths(-m);
                // True when the month ended before the first backup, and then earlier months have
                // none either. With the start on 2025-11-13, October gives 2025-11-01, which is
                // not after the start, so the loop ends; November gives 2025-12-01 and is checked.
                if (month.addMonths(1) <= start)
                    break;
                // In the starting month the first backup is the start itself, 2025-11-13, not the
                // 1st.
                const QDate first = std::max(month, start);
                QVERIFY2(kept.contains(first), qPrintable(first.toString(Qt::ISODate)));
            }
        }
    }

    void daysWithoutABackup()
    {
        // Practice on some days only: the last 7 days that have a backup, however far back.
        std::set<int> skipped;
        for (int d = 0; d < 400; ++d) {
            if (d % 3 != 0)
                skipped.insert(d);
        }
        const QDate start(2025, 11, 13);
        const std::set<QDate> kept = simulate(start, 400, skipped);
        // The last day that was not skipped. As 399 divides by 3 this is day 399 itself, and the 7
        // backups checked below reach 18 days back from it.
        const QDate last = start.addDays(399 - (399 % 3));
        for (int n = 0; n < BackupRotation::lastDays; ++n)
            QVERIFY(kept.contains(last.addDays(-3 * n)));
        QVERIFY(kept.size() <= 19);
        // The start opened November 2025, but the last 12 months counted from December 2026 begin
        // in January 2026, so it has lost its place.
        QVERIFY(!kept.contains(start));
    }

    void rules_data()
    {
        QTest::addColumn<QList<QDate>>("days");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QList<QDate>>("expired");
        const QDate today(2026, 12, 17);
        // This week: 11 to 17 December, each with a backup.
        QList<QDate> week;
        for (int d = 6; d >= 0; --d)
            week << today.addDays(-d);
        QTest::newRow("nothing yet") << QList<QDate>{} << today << QList<QDate>{};
        QTest::newRow("fewer than 7 are all kept, however old")
            << QList<QDate>{QDate(2001, 5, 5), QDate(2001, 5, 6), today} << today << QList<QDate>{};
        QTest::newRow("a day after today is never removed (clock set back)")
            << QList<QDate>{QDate(2027, 3, 1), QDate(2027, 3, 2)} << today << QList<QDate>{};
        // Thousands of days to come: the last 7 of them stay beside this week's, the rest go.
        QList<QDate> ahead;
        QList<QDate> aheadGone;
        for (int d = 1; d <= 3000; ++d) {
            ahead << today.addDays(d);
            if (d <= 3000 - BackupRotation::lastDays)
                aheadGone << today.addDays(d);
        }
        QTest::newRow("days after today are rotated too") << week + ahead << today << aheadGone;
        QTest::newRow("thirteen months back is gone")
            << QList<QDate>{QDate(2025, 12, 1), QDate(2026, 1, 1), QDate(2026, 1, 5), QDate(2026, 12, 10)} + week
            << today << QList<QDate>{QDate(2025, 12, 1), QDate(2026, 1, 5)};
        QTest::newRow("the first of a month is the first backup in it")
            << QList<QDate>{QDate(2026, 3, 9), QDate(2026, 3, 20)} + week << today << QList<QDate>{QDate(2026, 3, 20)};
        QTest::newRow("the 8th day back goes unless it opens its month")
            << QList<QDate>{QDate(2026, 12, 1), QDate(2026, 12, 9), QDate(2026, 12, 10)} + week << today
            << QList<QDate>{QDate(2026, 12, 9), QDate(2026, 12, 10)};
        QTest::newRow("a day named twice is one day") << week + week << today << QList<QDate>{};
    }
    void rules()
    {
        QFETCH(QList<QDate>, days);
        QFETCH(QDate, today);
        QFETCH(QList<QDate>, expired);
        QCOMPARE(BackupRotation::expired(days, today), expired);
    }
};

QTEST_GUILESS_MAIN(TestBackupRotation)
#include "tst_backuprotation.moc"
