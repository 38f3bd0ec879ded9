/*
 * Makes two SQLite record files, starts the app on each by turns and compares the median times to
 * the first painted frame. Launch copies the record into a fresh data directory, so no run changes
 * what the next one reads. The times gather in a map keyed by whether the run had many practices,
 * which feeds one table row and one note.
 */
#include "figures.h"

#include "benchclock.h"
#include "launch.h"
#include "recorddatabase.h"
#include "recordrows.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <sqlite3.h>

namespace klb {

namespace {

constexpr int Practices = 20;

// A record of the latest schema with 功德 and others - 1 more, each with today's knocks and a month before.
bool makeRecord(const std::filesystem::path& path, int others)
{
    std::filesystem::remove(path);
    QByteArray sql = "BEGIN;" + RecordRows::createStatements();
    // The recursion yields k = 1 even when others is 1, so the outer WHERE drops it and no
    // practice is added; with 20, k reaches 20 and 1 to 19 are kept.
    sql += "WITH RECURSIVE p(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM p WHERE k < " + QByteArray::number(others) +
           ") INSERT INTO practices (id, name, position) SELECT 'practice-' || k, '功课' || k, k FROM p WHERE k < " +
           QByteArray::number(others) +
           ";"
           "WITH RECURSIVE d(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM d WHERE n < 30)"
           " INSERT INTO knocks SELECT id, date('now', 'localtime', '-' || n || ' days'), 9, 12 FROM practices, d;"
           "PRAGMA user_version = " +
           QByteArray::number(RecordDatabase::schemaVersion) + "; COMMIT;";
    sqlite3* db = nullptr;
    // sqlite3_exec stops at the first failing statement, so COMMIT is not reached and closing the
    // connection rolls everything back.
    const bool ok = sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
                    sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!ok)
        log("cannot make " + path.string() + ": " + sqlite3_errmsg(db));
    sqlite3_close(db);
    return ok;
}

} // namespace

// 20 practices, the 8th current (its name and the switcher shown), against 功德 alone, both over a
// record of the same shape.
void practicesStartup(const Paths& paths, int runs, Results& out)
{
    log("first painted frame, 20 practices and one");
    const std::filesystem::path many = paths.work / "practices-20.sqlite", one = paths.work / "practices-1.sqlite";
    if (!makeRecord(many, Practices) || !makeRecord(one, 1))
        return;
    const Extras manyExtras{.env = {}, .conf = "[practices]\ncurrent=practice-7\n", .record = many};
    const Extras oneExtras{.env = {}, .conf = {}, .record = one};
    {
        // Untimed: it fills the file caches, and has quit by the end of this block, before the
        // first measured run.
        Launch warm(paths, Kind::app, {}, manyExtras);
    }
    std::map<bool, std::vector<double>> ms; // 20?
    for (int i = 0; i < runs; ++i) {
        // Even rounds start with 20 practices, odd ones with one, so drift in the machine's load
        // falls on both.
        for (bool several : (i % 2 ? std::vector{false, true} : std::vector{true, false})) {
            Launch launch(paths, Kind::app, {}, several ? manyExtras : oneExtras);
            if (launch.ok())
                ms[several].push_back(launch.firstPaintMs());
            else
                log("app painted no first frame");
        }
    }
    const double manyMs = median(ms[true]), oneMs = median(ms[false]);
    // The verdict compares unrounded medians: 102.04 against 100.0 ms is a ratio of 1.0204, shown
    // as 1.020, and still gives "no".
    out.rows.push_back({"first painted frame, 20 practices (app) / one (floor) (ms, median)", fixed(manyMs, 1),
                        fixed(oneMs, 1), fixed(manyMs / oneMs, 3), "≤ 1.02 ×", manyMs <= 1.02 * oneMs ? "yes" : "no"});
    out.notes.push_back("Practices: a record of 20 practices (31 days of knocks each), practices/current the 8th, "
                        "against one of 功德 alone; " +
                        std::to_string(ms[true].size()) + " + " + std::to_string(ms[false].size()) +
                        " alternating runs; p90 " + fixed(percentile(ms[true], 0.9), 1) + " / " +
                        fixed(percentile(ms[false], 0.9), 1) + " ms.");
}

} // namespace klb
