// The practice record under a ten-year history: what it costs the start, the knocks and memory.
//
//   recordbench make FILE                    a record of 10 years, 10 000 knocks a day
//   recordbench startup APP FILE RUNS        first paint with and without it, alternating; peak RSS
//   recordbench knocks FILE SECONDS RATE     knocks at a steady rate on it: all written? UI-thread stall
//   recordbench stats FILE RUNS              click on the merit line -> first painted statistics frame
//   recordbench backup FILE                  the day's backup of it while knocks go on: time, memory, stall
//   recordbench import FILE                  ten years of days from CSV into a record beside FILE
//   recordbench shelf FILE COUNT             从备份恢复's first page among COUNT backup names: time, stall
//
// Each prints "key value" lines.
#include "benchclock.h"
#include "sqliterecord.h"
#include "subject.h"
#include "systemclock.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <sqlite3.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace klb;
namespace fs = std::filesystem;

int statsBench(int argc, char* argv[]);  // recordstatsbench.cpp
int backupBench(int argc, char* argv[]); // backupbench.cpp
int importBench(int argc, char* argv[]);
int shelfBench(int argc, char* argv[]);     // shelfbench.cpp
int practicesBench(int argc, char* argv[]); // practicesbench.cpp

namespace {

constexpr int years = 10;
constexpr int perDay = 10000;

// Takes a copy, so the caller's order is kept. For an even number of values it returns the upper
// of the middle two: 3 for 1, 2, 3, 4.
double median(std::vector<double> values)
{
    if (values.empty())
        return NAN;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

int make(const QString& file)
{
    QFile::remove(file);
    const SystemClock clock;
    {
        // The schema as the app makes it.
        SqliteRecord record(file, clock);
        record.start();
        record.flush();
    }
    sqlite3* db = nullptr;
    const std::string sql = "WITH RECURSIVE d(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM d WHERE i < " +
                            std::to_string(years * 365) +
                            "), h(j) AS (SELECT 0 UNION ALL SELECT j + 1 FROM h WHERE j < 23)"
                            " INSERT INTO knocks SELECT 'gongde', date('now', 'localtime', '-' || i || ' days'), j, " +
                            std::to_string(perDay / 24) + " + (j < " + std::to_string(perDay % 24) + ") FROM d, h;";
    const bool ok = sqlite3_open(QFile::encodeName(file).constData(), &db) == SQLITE_OK &&
                    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    if (!ok)
        std::fprintf(stderr, "recordbench: %s\n", sqlite3_errmsg(db));
    sqlite3_close(db);
    std::printf("days %d\nknocks_per_day %d\nfile_bytes %lld\n", years * 365, perDay,
                static_cast<long long>(QFileInfo(file).size()));
    return ok ? 0 : 1;
}

// One run of the app in fresh directories, with the record copied in when given.
struct Run {
    // Stays NAN when the app reports no first paint within 20 seconds.
    double firstPaintMs = NAN;
    double peakMiB = NAN;
};

// Starts the app once with its home, data, config, cache and runtime directories all under dir, so
// nothing carries over from an earlier run or the user's own settings. An empty record path means
// a start without history. Everything in dir is deleted before and after.
Run launch(const std::string& app, const std::string& record, const fs::path& dir)
{
    fs::remove_all(dir);
    for (const char* sub : {"home", "data/koulingban/koulingban", "config", "cache", "runtime"})
        fs::create_directories(dir / sub);
    // The runtime directory must be open to its owner alone, as the XDG rules demand, whatever the
    // umask made of it.
    fs::permissions(dir / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    // A copy, so that what the app writes does not change the record the next run starts from.
    if (!record.empty())
        fs::copy_file(record, dir / "data/koulingban/koulingban/practice-record.sqlite");
    // An unset variable becomes an empty string, since a std::string cannot be built from a null
    // pointer.
    const auto env = [](const char* name) { return std::string(std::getenv(name) ? std::getenv(name) : ""); };
    Subject app_({app}, {"PATH=" + env("PATH"), "DISPLAY=" + env("DISPLAY"), "PULSE_SERVER=" + env("PULSE_SERVER"),
                         "HOME=" + (dir / "home").string(), "XDG_DATA_HOME=" + (dir / "data").string(),
                         "XDG_CONFIG_HOME=" + (dir / "config").string(), "XDG_CACHE_HOME=" + (dir / "cache").string(),
                         "XDG_RUNTIME_DIR=" + (dir / "runtime").string(), "LC_ALL=C.UTF-8", "QT_QPA_PLATFORM=xcb",
                         "KOULINGBAN_BENCH_FIRST_PAINT=1"});
    Run run;
    // The prefix is 18 characters long and a time in nanoseconds follows it. It has to come from
    // the same clock as spawnedAt: 5250000000 against a start at 5000000000 gives 250 ms.
    if (const auto painted =
            app_.waitFor([](const std::string& l) { return l.rfind("bench first-paint ", 0) == 0; }, 20000))
        run.firstPaintMs = double(std::stoll(painted->text.substr(18)) - app_.spawnedAt()) / 1e6;
    // Long enough for the record to have been read.
    sleepMs(3000);
    // VmHWM is the highest resident size so far, in kB, so one reading at the end covers the whole
    // start: 153600 kB is 150 MiB. It must be read while the process lives, as the figure is gone
    // once it exits.
    std::ifstream status("/proc/" + std::to_string(app_.pid()) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0)
            run.peakMiB = std::stod(line.substr(6)) / 1024.0;
    }
    app_.signal(SIGTERM);
    app_.waitExit(5000);
    fs::remove_all(dir);
    return run;
}

// Runs the app in pairs, once without and once with the record, and compares medians, which a
// single slow run hardly moves. Index 0 of both arrays is without, index 1 with. The work
// directory lies beside the record and is emptied by each launch.
int startup(const std::string& app, const std::string& record, int runs)
{
    const fs::path work = fs::path(record).parent_path() / "startup-runs";
    launch(app, record, work); // warm the page cache
    std::vector<double> paint[2], peak[2];
    for (int i = 0; i < runs; ++i) {
        // The order turns round every time: without and with, then with and without. A machine
        // that slowly warms up or gets busier then weighs on both sides alike.
        for (int with : (i % 2 ? std::vector{1, 0} : std::vector{0, 1})) {
            const Run run = launch(app, with ? record : std::string(), work);
            paint[with].push_back(run.firstPaintMs);
            peak[with].push_back(run.peakMiB);
        }
    }
    std::printf("first_paint_ms_without %.1f\nfirst_paint_ms_with %.1f\nfirst_paint_ratio %.3f\n"
                "peak_rss_mib_without %.2f\npeak_rss_mib_with %.2f\n",
                median(paint[0]), median(paint[1]), median(paint[1]) / median(paint[0]), median(peak[0]),
                median(peak[1]));
    return 0;
}

// Times every event the UI thread delivers to the record: its own work there.
class TimedApplication final : public QCoreApplication {
public:
    using QCoreApplication::QCoreApplication;
    // Events for other objects pass through untimed, and so does everything while record is null.
    // The time is taken around the whole delivery, so it includes whatever the handler calls in
    // turn.
    bool notify(QObject* receiver, QEvent* event) override
    {
        const std::int64_t start = monotonicNs();
        const bool result = QCoreApplication::notify(receiver, event);
        if (record && receiver == record)
            recordEvents.push_back(monotonicNs() - start);
        return result;
    }
    QObject* record = nullptr;
    std::vector<std::int64_t> recordEvents;
};

// Counts what the file holds, knocks at a steady rate while timing the calls and the event loop,
// then closes the record and counts again from the file. The knocks stay in the file, so each run
// makes it larger by seconds times rate.
int knocks(int argc, char* argv[], const QString& file, int seconds, int rate)
{
    TimedApplication app(argc, argv);
    const SystemClock clock;
    qint64 before = 0;
    {
        // A record of its own for the first count, gone before the measured one opens the file, so
        // that the measured one has to load from the start again.
        SqliteRecord record(file, clock);
        record.start();
        while (!record.isLoaded())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        before = record.tally().total();
    }
    auto record = std::make_unique<SqliteRecord>(file, clock);
    app.record = record.get();
    // Knocking begins without waiting for isLoaded, so the cost of loading on this thread falls
    // into the measured time.
    record->start();
    const int total = seconds * rate;
    std::vector<std::int64_t> calls;
    std::int64_t lastBeat = monotonicNs();
    // The longest the event loop was held up, in nanoseconds. A timer due every millisecond shows
    // it: whatever blocks the thread also delays the beat.
    std::int64_t worstStall = 0;
    QTimer knock;
    knock.setTimerType(Qt::PreciseTimer);
    QObject::connect(&knock, &QTimer::timeout, &app, [&] {
        const std::int64_t start = monotonicNs();
        record->addKnock();
        calls.push_back(monotonicNs() - start);
        // The run ends by count, not by time. The loop then turns for another half second, so that
        // work still reaching the record after the last knock is timed too.
        if (int(calls.size()) == total) {
            knock.stop();
            QTimer::singleShot(500, &app, &QCoreApplication::quit);
        }
    });
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&beat, &QTimer::timeout, &app, [&] {
        const std::int64_t now = monotonicNs();
        // The millisecond a beat should take is subtracted: two beats 9 ms apart mean a stall of 8
        // ms.
        worstStall = std::max(worstStall, now - lastBeat - 1000000);
        lastBeat = now;
    });
    // Whole milliseconds, so a rate of 30 gives 33 ms and slightly more than 30 knocks a second;
    // the total stays the same.
    knock.start(1000 / rate);
    beat.start(1);
    app.exec();
    // The record has to be gone before the file is read again, so that the second count comes from
    // what was written and not from this object's memory.
    record.reset();

    SqliteRecord after(file, clock);
    after.start();
    while (!after.isLoaded())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    // Sorted once for both figures: the last is the longest call, the middle one the median.
    std::sort(calls.begin(), calls.end());
    const auto eventMax =
        app.recordEvents.empty() ? 0 : *std::max_element(app.recordEvents.begin(), app.recordEvents.end());
    std::printf("knocks %d\nrecorded %lld\ncall_max_us %lld\ncall_median_us %.1f\nrecord_event_max_us %lld\n"
                "loop_stall_max_us %lld\n",
                total, static_cast<long long>(after.tally().total() - before),
                static_cast<long long>(calls.back() / 1000), double(calls[calls.size() / 2]) / 1000.0,
                static_cast<long long>(eventMax / 1000), static_cast<long long>(worstStall / 1000));
    // A knock lost or counted twice makes the run fail, however good the times are.
    return after.tally().total() - before == total ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[])
{
    const std::string what = argc > 1 ? argv[1] : "";
    if (what == "make" && argc == 3)
        return make(QString::fromLocal8Bit(argv[2]));
    if (what == "startup" && argc == 5)
        return startup(argv[2], argv[3], std::atoi(argv[4]));
    if (what == "knocks" && argc == 5)
        return knocks(argc, argv, QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]));
    if (what == "stats" && argc == 4)
        return statsBench(argc, argv);
    if (what == "backup" && argc == 3)
        return backupBench(argc, argv);
    if (what == "import" && argc == 3)
        return importBench(argc, argv);
    if (what == "shelf" && argc == 4)
        return shelfBench(argc, argv);
    if (what == "practices" && argc == 4)
        return practicesBench(argc, argv);
    std::fprintf(stderr, "usage: see the head of bench/recordbench.cpp\n");
    return 2;
}
