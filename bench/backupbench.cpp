// recordbench backup FILE: the day's backup of the record (a copy of FILE is used) while knocks come
// at 50 a second: how long it takes, what it adds to the peak memory, and the UI thread's longest
// stall meanwhile. recordbench import FILE: ten years of days read from CSV and imported into the
// record, on the UI thread as the statistics screen does it.
#include "benchclock.h"
#include "csvimport.h"
#include "recordbackup.h"
#include "sqliterecord.h"
#include "systemclock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>

using namespace klb;

// The peak resident memory so far; shelfbench.cpp reads it too.
double peakMiB()
{
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    }
    return NAN;
}

namespace {

void waitLoaded(SqliteRecord& record)
{
    while (!record.isLoaded())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The longest gap beyond 1 ms between two beats of a 1 ms timer on the UI thread.
struct StallMeter {
    QTimer beat;
    std::int64_t last = monotonicNs();
    std::int64_t worst = 0;

    StallMeter()
    {
        beat.setTimerType(Qt::PreciseTimer);
        QObject::connect(&beat, &QTimer::timeout, &beat, [this] {
            const std::int64_t now = monotonicNs();
            worst = std::max(worst, now - last - 1000000);
            last = now;
        });
        beat.start(1);
    }
};

} // namespace

int backupBench(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QString source = QString::fromLocal8Bit(argv[2]);
    const QString dir = QFileInfo(source).absolutePath() + QStringLiteral("/backup-run");
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    const QString file = dir + QStringLiteral("/practice-record.sqlite");
    QFile::copy(source, file);
    QFile preferences(dir + QStringLiteral("/preferences.json"));
    if (preferences.open(QIODevice::WriteOnly))
        preferences.write(R"({"credit": 36500000})");
    preferences.close();

    const SystemClock clock;
    SqliteRecord record(file, clock);
    // Read first, so that the backup alone is measured.
    record.start();
    waitLoaded(record);
    record.flush();
    const double peakBefore = peakMiB();

    // A backup is asked at start; a new record object with backups on asks for today's.
    std::int64_t done = 0;
    QString error;
    SqliteRecord backed(file, clock);
    backed.keepDailyBackups(preferences.fileName());
    QObject::connect(&backed, &SqliteRecord::backupMade, &app, [&](QDate, const QString& why) {
        done = monotonicNs();
        error = why;
        QTimer::singleShot(200, &app, &QCoreApplication::quit);
    });
    StallMeter stall;
    QTimer knock;
    knock.setTimerType(Qt::PreciseTimer);
    QObject::connect(&knock, &QTimer::timeout, &app, [&] { backed.addKnock(); });
    knock.start(20);
    const std::int64_t start = monotonicNs();
    backed.start();
    app.exec();
    const double peakAfter = peakMiB();
    // Named for the last day it holds.
    const QList<QDate> days = RecordBackup::days(dir + QStringLiteral("/backups"));
    const QString copy = days.isEmpty() ? QString()
                                        : RecordBackup::recordFile(dir + QStringLiteral("/backups"),
                                                                   *std::max_element(days.begin(), days.end()));
    std::printf("backup_ms %.1f\nbackup_bytes %lld\nbackup_peak_rss_mib_before %.2f\nbackup_peak_rss_mib_after %.2f\n"
                "backup_loop_stall_max_us %lld\n",
                double(done - start) / 1e6, static_cast<long long>(QFileInfo(copy).size()), peakBefore, peakAfter,
                static_cast<long long>(stall.worst / 1000));
    if (!error.isEmpty())
        std::fprintf(stderr, "recordbench: %s\n", qPrintable(error));
    QDir(dir).removeRecursively();
    return error.isEmpty() && done > 0 ? 0 : 1;
}

int importBench(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QString dir = QFileInfo(QString::fromLocal8Bit(argv[2])).absolutePath() + QStringLiteral("/import-run");
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    const SystemClock clock;
    const QDate today = clock.now().date();
    QByteArray csv = "date,knocks\n";
    for (int i = 1; i <= 3650; ++i)
        csv += today.addDays(-i).toString(Qt::ISODate).toLatin1() + ',' + QByteArray::number(10000) + '\n';

    SqliteRecord record(dir + QStringLiteral("/practice-record.sqlite"), clock);
    record.start();
    waitLoaded(record);
    const std::int64_t start = monotonicNs();
    const CsvImport::Result read = CsvImport::read(csv, today);
    const std::int64_t parsed = monotonicNs();
    const qint64 added = record.importDays(read.days);
    const std::int64_t handed = monotonicNs();
    record.flush();
    const std::int64_t written = monotonicNs();
    std::printf("import_days %zu\nimport_csv_bytes %lld\nimport_parse_ms %.2f\nimport_hand_over_ms %.2f\n"
                "import_written_ms %.1f\nimport_peak_rss_mib %.2f\n",
                read.days.size(), static_cast<long long>(csv.size()), double(parsed - start) / 1e6,
                double(handed - parsed) / 1e6, double(written - handed) / 1e6, peakMiB());
    QDir(dir).removeRecursively();
    return read.error.isEmpty() && added == qint64(3650) * 10000 ? 0 : 1;
}
