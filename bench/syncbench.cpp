// syncbench DIR: the sync folder with ten computers' ten years (3 653 days each, knocks in every hour): the
// merge at start and after one computer's file changed, off the UI thread, the UI thread's longest stall
// meanwhile, and what watching an unchanged folder costs. Writes its Markdown section to stdout.
#include "benchclock.h"
#include "durablefile.h"
#include "practice.h"
#include "syncedits.h"
#include "syncfolder.h"
#include "systemclock.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sys/resource.h>
#include <thread>
#include <vector>

using namespace klb;

namespace {

constexpr int computers = 10;
constexpr int days = 3653;

SyncFile tenYears(const QString& machine, int extra)
{
    SyncFile file;
    file.machine = machine;
    file.machineName = machine;
    file.changedMs = 1'800'000'000'000;
    const SyncMerged none;
    const QDate first(2017, 1, 1);
    for (int d = 0; d < days; ++d)
        SyncEdits::knock(file, none, Practice::firstId, first.addDays(d), d % 24, 108 + extra);
    return file;
}

double cpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The UI thread's longest gap between ticks of a 1 ms timer while wait() runs.
struct StallWatch {
    QTimer tick;
    std::int64_t last = monotonicNs();
    std::int64_t longest = 0;
    StallWatch()
    {
        tick.setTimerType(Qt::PreciseTimer);
        tick.setInterval(1);
        QObject::connect(&tick, &QTimer::timeout, [this] {
            const std::int64_t now = monotonicNs();
            longest = std::max(longest, now - last);
            last = now;
        });
        tick.start();
    }
};

// Times every event the UI thread handles: the longest is the longest the event loop was held by one piece
// of work (the merge's hand-over among them), whatever the machine's noise between them.
class TimedApp final : public QCoreApplication {
public:
    using QCoreApplication::QCoreApplication;
    std::int64_t longest = 0;

    bool notify(QObject* receiver, QEvent* event) override
    {
        if (m_depth > 0)
            return QCoreApplication::notify(receiver, event);
        ++m_depth;
        const std::int64_t start = monotonicNs();
        const bool done = QCoreApplication::notify(receiver, event);
        longest = std::max(longest, monotonicNs() - start);
        --m_depth;
        return done;
    }

private:
    int m_depth = 0;
};

double threadCpuMs()
{
    timespec now{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char* argv[])
{
    TimedApp app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: syncbench DIR\n");
        return 2;
    }
    const QString folder = QDir(QString::fromLocal8Bit(argv[1])).filePath(QStringLiteral("folder"));
    QDir().mkpath(folder);
    for (int m = 1; m < computers; ++m)
        DurableFile::write(QDir(folder).filePath(SyncFile::fileName(QStringLiteral("computer%1").arg(m))),
                           tenYears(QStringLiteral("computer%1").arg(m), 0).toJson());
    const qint64 bytes = QFileInfo(QDir(folder).filePath(QStringLiteral("koulingban-computer1.json"))).size();
    const SystemClock clock;
    const QString state = QDir(QString::fromLocal8Bit(argv[1])).filePath(QStringLiteral("state.json"));
    DurableFile::write(state, tenYears(QStringLiteral("computer0"), 0).toJson());

    // The machine's own noise: the same timer with nothing else to do.
    std::int64_t baseline = 0;
    {
        StallWatch quiet;
        QTest::qWait(2000);
        baseline = quiet.longest;
    }
    std::vector<double> startMs;
    std::vector<double> changeMs;
    std::int64_t stall = 0;
    std::int64_t busy = 0; // the longest one event took the UI thread during a merge
    double uiCpu = 0;      // the UI thread's own time during a merge: what it can have been held up by, at most
    qint64 merit = 0;
    for (int run = 0; run < 5; ++run) {
        SyncFolder sync({QStringLiteral("computer0"), QStringLiteral("computer0"), state}, clock);
        QSignalSpy loaded(&sync, &SyncFolder::loaded);
        if (!sync.isLoaded())
            loaded.wait(10000);
        const QByteArray changed = tenYears(QStringLiteral("computer1"), run + 1).toJson();
        auto watch = std::make_unique<StallWatch>();
        QSignalSpy merged(&sync, &SyncFolder::merged);
        app.longest = 0;
        QElapsedTimer timer;
        timer.start();
        double cpu = threadCpuMs();
        sync.setFolder(folder);
        merged.wait(30000);
        uiCpu = std::max(uiCpu, threadCpuMs() - cpu);
        startMs.push_back(double(timer.nsecsElapsed()) / 1e6);
        stall = std::max(stall, watch->longest);
        busy = std::max(busy, app.longest);
        // What this computer's own first write stirs up settles before the next figure.
        QTest::qWait(1500);
        // One computer's file comes anew, as a sync tool renames it into place: written by another thread, so
        // that only the app's own work can hold up this one.
        merged.clear();
        watch = std::make_unique<StallWatch>();
        app.longest = 0;
        timer.restart();
        cpu = threadCpuMs();
        std::thread tool([&folder, &changed] {
            DurableFile::write(QDir(folder).filePath(QStringLiteral("koulingban-computer1.json")), changed);
        });
        merged.wait(30000);
        changeMs.push_back(double(timer.nsecsElapsed()) / 1e6);
        uiCpu = std::max(uiCpu, threadCpuMs() - cpu);
        stall = std::max(stall, watch->longest);
        busy = std::max(busy, app.longest);
        tool.join();
        merit = sync.meritOf(Practice::firstId).value_or(-1);
    }

    // Idle: an unchanged folder watched for 20 s.
    SyncFolder idle({QStringLiteral("computer0"), QStringLiteral("computer0"), state}, clock);
    QSignalSpy ready(&idle, &SyncFolder::merged);
    idle.setFolder(folder);
    ready.wait(30000);
    QTest::qWait(3000);
    int wakeUps = 0;
    QObject::connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, [&wakeUps] { ++wakeUps; });
    const double cpuBefore = cpuSeconds();
    QElapsedTimer idleTime;
    idleTime.start();
    QTimer::singleShot(20000, &app, &QCoreApplication::quit);
    app.exec();
    const double idleSeconds = double(idleTime.nsecsElapsed()) / 1e9;
    const double idleCpu = (cpuSeconds() - cpuBefore) / idleSeconds * 100;

    std::printf("\n## Sync folder: %d computers × %d days (%lld bytes a file)\n\n", computers, days,
                static_cast<long long>(bytes));
    std::printf("| figure | measured | target | met |\n|---|---|---|---|\n");
    std::printf("| merge at start, off the UI thread (ms, median of 5) | %.1f | ≤ 100 | %s |\n", median(startMs),
                median(startMs) <= 100 ? "yes" : "no");
    std::printf("| merge after one file changed, from its rename (ms, median of 5) | %.1f | ≤ 100 | %s |\n",
                median(changeMs), median(changeMs) <= 100 ? "yes" : "no");
    std::printf(
        "| UI thread's own time during a merge (ms, max; its 1 ms timer's ticks included) | %.2f | ≤ 4 | %s |\n", uiCpu,
        uiCpu <= 4 ? "yes" : "no");
    std::printf("| the longest one event held the UI thread meanwhile (ms, max; the merge's hand-over among them) "
                "| %.2f | ≤ 4 | %s |\n",
                double(busy) / 1e6, double(busy) / 1e6 <= 4 ? "yes" : "no");
    std::printf("| UI-thread stall meanwhile (ms, max; a 1 ms timer's longest gap, the machine's noise included) "
                "| %.2f | ≤ 4 | %s |\n",
                double(stall) / 1e6, double(stall) / 1e6 <= 4 ? "yes" : "no");
    std::printf("| watching an unchanged folder: CPU (%%, over %.0f s) | %.3f | 0.0 | %s |\n", idleSeconds, idleCpu,
                idleCpu < 0.05 ? "yes" : "no");
    std::printf("| wake-ups of the UI thread meanwhile (the 20 s end's timer included) | %d | none more than once "
                "a minute | %s |\n\n",
                wakeUps, wakeUps <= 2 ? "yes" : "no");
    std::printf("- The merged merit was %lld. The same 1 ms timer's longest gap with nothing else to do: %.2f ms.\n",
                static_cast<long long>(merit), double(baseline) / 1e6);
    return 0;
}
