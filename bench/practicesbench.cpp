// recordbench practices FILE SECONDS: a record of 20 practices × 10 years (every hour), made at FILE;
// its read off the UI thread with the longest UI-thread stall meanwhile, the statistics of all and
// of each practice, and knocks on one practice at 20/s for SECONDS, all of them stored.
#include "benchclock.h"
#include "recorddatabase.h"
#include "recordrows.h"
#include "recordstats.h"
#include "sqliterecord.h"
#include "systemclock.h"

#include <QCoreApplication>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <sqlite3.h>

using namespace klb;

namespace {

constexpr int practiceCount = 20;

bool makeFile(const QString& path)
{
    QFile::remove(path);
    sqlite3* db = nullptr;
    QByteArray sql = "PRAGMA journal_mode=WAL; BEGIN;" + RecordRows::createStatements();
    sql += "WITH RECURSIVE p(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM p WHERE k < 19)"
           " INSERT INTO practices (id, name, position) SELECT 'practice-' || k, '功课' || k, k FROM p;"
           "WITH RECURSIVE d(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM d WHERE n < 3652),"
           " h(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM h WHERE x < 23)"
           " INSERT INTO knocks SELECT id, date('2016-12-17', '+' || n || ' days'), x, 1 + (n + x) % 7"
           " FROM practices, d, h;"
           "PRAGMA user_version = " +
           QByteArray::number(RecordDatabase::schemaVersion) + "; COMMIT;";
    const bool ok = sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK &&
                    sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!ok)
        std::fprintf(stderr, "cannot make %s: %s\n", qPrintable(path), sqlite3_errmsg(db));
    sqlite3_close(db);
    return ok;
}

double msSince(std::int64_t start)
{
    return double(monotonicNs() - start) / 1e6;
}

} // namespace

int practicesBench(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QString path = QString::fromLocal8Bit(argv[2]);
    const int seconds = std::atoi(argv[3]);
    if (!makeFile(path))
        return 1;
    const SystemClock clock;
    SqliteRecord record(path, clock);
    // The UI thread's longest gap between two turns of a 1 ms timer while the record is read.
    std::int64_t lastTick = monotonicNs();
    std::int64_t worstStall = 0;
    QTimer ticker;
    ticker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticker, &QTimer::timeout, &app, [&] {
        const std::int64_t now = monotonicNs();
        worstStall = std::max(worstStall, now - lastTick);
        lastTick = now;
    });
    ticker.start(1);
    // The same gap with nothing read, as long: what the machine's own load makes of it.
    for (const std::int64_t idleUntil = monotonicNs() + 800000000; monotonicNs() < idleUntil;)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const std::int64_t idleStall = worstStall;
    worstStall = 0;
    lastTick = monotonicNs();
    const std::int64_t started = monotonicNs();
    record.start();
    while (!record.isLoaded())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double readMs = msSince(started);
    // A few turns more: what the read's arrival costs the UI thread is counted too.
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ticker.stop();

    const QDate today = clock.now().date();
    std::int64_t at = monotonicNs();
    const RecordStats all = RecordStats::of(record.tally(), today);
    const double allMs = msSince(at);
    double worstOne = 0;
    for (const Practice& practice : record.practices()) {
        at = monotonicNs();
        const RecordStats one = RecordStats::of(record.tallyOf(practice.id), today);
        worstOne = std::max(worstOne, msSince(at));
        if (one.total > all.total)
            return 1;
    }

    // Knocks on one practice, 20 a second.
    const QString practice = QStringLiteral("practice-7");
    const qint64 before = record.tallyOf(practice).total();
    const qint64 meritBefore = record.meritOf(practice);
    int sent = 0;
    QTimer knocker;
    knocker.setTimerType(Qt::PreciseTimer);
    QObject::connect(&knocker, &QTimer::timeout, &app, [&] {
        record.addKnock(practice);
        if (++sent >= seconds * 20)
            QCoreApplication::quit();
    });
    knocker.start(50);
    if (seconds > 0)
        QCoreApplication::exec();
    record.flush();
    sqlite3* db = nullptr;
    qint64 stored = -1;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT sum(count) FROM knocks WHERE practice = 'practice-7'", -1, &stmt, nullptr) ==
                SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW)
            stored = sqlite3_column_int64(stmt, 0) - before;
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    std::printf("practices %d\npractices_days %zu\npractices_read_ms %.1f\npractices_read_stall_ms %.2f\n"
                "practices_idle_stall_ms %.2f\npractices_stats_all_ms %.2f\npractices_stats_one_ms_max "
                "%.2f\npractice_knocks %d\n"
                "practice_knocks_stored %lld\npractice_merit_added %lld\n",
                int(record.practices().size()), record.tally().days.size(), readMs, double(worstStall) / 1e6,
                double(idleStall) / 1e6, allMs, worstOne, sent, static_cast<long long>(stored),
                static_cast<long long>(record.meritOf(practice) - meritBefore));
    return stored == sent ? 0 : 1;
}
