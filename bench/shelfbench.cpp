// recordbench shelf FILE COUNT: COUNT backup-named files (one small record, hard-linked under each
// name, most of them named for days to come) beside a copy of FILE; how long "从备份恢复"'s first
// page takes, the UI thread's longest stall meanwhile, the peak memory, and what the next backup's
// rotation leaves.
#include "backupshelf.h"
#include "benchclock.h"
#include "preferenceslot.h"
#include "recordbackup.h"
#include "recordbackupshelf.h"
#include "sqliterecord.h"
#include "systemclock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>

using namespace klb;

double peakMiB(); // backupbench.cpp

namespace {

// Opening and running the script are chained with &&, so the tables are attempted only on an open
// database, and sqlite3_exec stops at the first statement that fails. Either failure comes back as
// false.
bool makeSmallRecord(const QString& path)
{
    sqlite3* db = nullptr;
    const bool ok =
        sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK &&
        sqlite3_exec(db,
                     "CREATE TABLE knocks (day TEXT NOT NULL, hour INTEGER NOT NULL, count INTEGER NOT NULL,"
                     " PRIMARY KEY (day, hour)) WITHOUT ROWID;"
                     "CREATE TABLE days (day TEXT NOT NULL PRIMARY KEY, count INTEGER NOT NULL) WITHOUT ROWID;"
                     "INSERT INTO knocks VALUES ('2026-12-09', 7, 4); PRAGMA user_version = 2;",
                     nullptr, nullptr, nullptr) == SQLITE_OK;
    // sqlite3_open can leave a handle behind even when it fails, so the close runs on both
    // outcomes; on a null handle it does nothing.
    sqlite3_close(db);
    return ok;
}

} // namespace

int shelfBench(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const int count = std::atoi(argv[3]);
    const QString dir = QFileInfo(QString::fromLocal8Bit(argv[2])).absolutePath() + QStringLiteral("/shelf-run");
    // Leftovers of an earlier run must go first: QFile::copy does not overwrite a file, and link()
    // fails on a name that exists.
    QDir(dir).removeRecursively();
    const QString backups = dir + QStringLiteral("/backups");
    QDir().mkpath(backups);
    const QString file = dir + QStringLiteral("/practice-record.sqlite");
    QFile::copy(QString::fromLocal8Bit(argv[2]), file);
    const QString small = dir + QStringLiteral("/small.sqlite");
    if (!makeSmallRecord(small))
        return 1;
    const SystemClock clock;
    const QDate today = clock.now().date();
    // With COUNT 100, i from 0 to 9 gives 1 to 10 days ago, and i from 10 to 99 gives 10 to 99
    // days ahead. No day comes twice, so no two links are asked for the same day. Below 10 the
    // past share rounds down to none.
    for (int i = 0; i < count; ++i) {
        // A tenth in the past, the rest to come.
        const QDate day = today.addDays(i < count / 10 ? -1 - i : i);
        if (::link(QFile::encodeName(small).constData(),
                   QFile::encodeName(RecordBackup::recordFile(backups, day)).constData()) != 0)
            return 1;
    }

    SqliteRecord record(file, clock);
    record.start();
    while (!record.isLoaded())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    record.flush();
    PreferenceSlot preferences;
    RecordBackupShelf shelf(record, preferences);
    std::int64_t last = monotonicNs();
    std::int64_t worst = 0;
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&beat, &QTimer::timeout, &app, [&] {
        const std::int64_t now = monotonicNs();
        // The timer's own 1 ms is taken off: beats 5,000,000 ns apart count as a stall of
        // 4,000,000 ns.
        worst = std::max(worst, now - last - 1000000);
        last = now;
    });
    beat.start(1);
    std::int64_t listed = 0;
    qsizetype shown = 0;
    QObject::connect(&shelf, &BackupShelf::listed, &app, [&](const QList<BackupShelf::Backup>& page, int, bool) {
        listed = monotonicNs();
        shown = page.size();
        // The loop runs on for 50 ms, so that a beat held up by the page's arrival still fires and
        // is counted.
        QTimer::singleShot(50, &app, &QCoreApplication::quit);
    });
    const std::int64_t start = monotonicNs();
    shelf.list(0);
    app.exec();
    // Read before the second record opens, whose backup could otherwise raise the peak.
    const double peak = peakMiB();

    // The next start's backup rotates the names of days to come too.
    {
        // The enclosing braces end this record before the names left in the directory are counted.
        SqliteRecord backed(file, clock);
        backed.keepDailyBackups({});
        backed.start();
        backed.flush();
    }
    std::printf(
        "shelf_names %d\nshelf_first_page_ms %.1f\nshelf_first_page_entries %lld\nshelf_loop_stall_max_us %lld\n"
        "shelf_peak_rss_mib %.2f\nshelf_names_after_backup %lld\n",
        count, double(listed - start) / 1e6, static_cast<long long>(shown), static_cast<long long>(worst / 1000), peak,
        static_cast<long long>(RecordBackup::days(backups).size()));
    QDir(dir).removeRecursively();
    return listed > 0 ? 0 : 1;
}
