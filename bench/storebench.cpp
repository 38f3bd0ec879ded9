// Knocks on the real store at a steady rate, as the knock screen does per knock (an add, then a load
// for the count), and measures what that costs the UI thread: each call, each event the store has
// the loop handle (its finished writes), and the loop's longest stall overall. Then checks the file.
//
//   storebench FILE SECONDS RATE
#include "creditdata.h"
#include "preferencefile.h"
#include "preferenceslot.h"
#include "preferencestore.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

using namespace klb;

namespace {

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Times every event the UI thread delivers; those for the store are its own work on this thread.
class TimedApplication final : public QCoreApplication {
public:
    using QCoreApplication::QCoreApplication;

    bool notify(QObject* receiver, QEvent* event) override
    {
        const qint64 start = nowNs();
        const bool result = QCoreApplication::notify(receiver, event);
        const qint64 spent = nowNs() - start;
        if (store && receiver == store)
            storeEvents.push_back(spent);
        return result;
    }

    QObject* store = nullptr;
    std::vector<qint64> storeEvents;
};

qint64 percentile(std::vector<qint64> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, std::size_t(p * double(values.size())))];
}

} // namespace

int main(int argc, char* argv[])
{
    TimedApplication app(argc, argv);
    if (argc < 4)
        return 2;
    const QString file = QString::fromLocal8Bit(argv[1]);
    const int seconds = std::atoi(argv[2]);
    const int rate = std::atoi(argv[3]);
    QFile::remove(file);
    PreferenceSlot preferences(PreferenceFile::backend(file));
    app.store = &preferences.store();

    QObject context;
    std::vector<qint64> calls;
    const int total = seconds * rate;
    calls.reserve(std::size_t(total));
    qint64 shown = 0;

    QTimer knocks;
    knocks.setTimerType(Qt::PreciseTimer);
    QObject::connect(&knocks, &QTimer::timeout, &context, [&] {
        const qint64 start = nowNs();
        CreditData::add(preferences);
        CreditData::load(preferences).then(&context, [&shown](qint64 n) { shown = n; });
        calls.push_back(nowNs() - start);
        if (int(calls.size()) == total) {
            knocks.stop();
            QTimer::singleShot(500, &app, &QCoreApplication::quit);
        }
    });
    knocks.start(1000 / rate);

    // Any gap between beats beyond their period is a stall of the loop, whoever caused it.
    qint64 lastBeat = nowNs();
    qint64 worstStall = 0;
    QTimer beat;
    beat.setTimerType(Qt::PreciseTimer);
    QObject::connect(&beat, &QTimer::timeout, &context, [&] {
        const qint64 now = nowNs();
        worstStall = std::max(worstStall, now - lastBeat - 1000000);
        lastBeat = now;
    });
    beat.start(1);

    app.exec();
    const qint64 flushStart = nowNs();
    preferences.reopen();
    const qint64 flushNs = nowNs() - flushStart;

    QFile stored(file);
    qint64 count = -1;
    if (stored.open(QIODevice::ReadOnly))
        count =
            QJsonDocument::fromJson(stored.readAll()).object().value(QStringLiteral("koulingban.credit")).toInteger(-1);
    std::printf("knocks %d\nstored %lld\nshown %lld\ncall_max_us %lld\ncall_p99_us %lld\ncall_median_us %lld\n"
                "store_event_max_us %lld\nstore_events %zu\nloop_stall_max_us %lld\nexit_flush_us %lld\n",
                total, static_cast<long long>(count), static_cast<long long>(shown),
                static_cast<long long>(percentile(calls, 1.0) / 1000),
                static_cast<long long>(percentile(calls, 0.99) / 1000),
                static_cast<long long>(percentile(calls, 0.5) / 1000),
                static_cast<long long>(percentile(app.storeEvents, 1.0) / 1000), app.storeEvents.size(),
                static_cast<long long>(worstStall / 1000), static_cast<long long>(flushNs / 1000));
    return count == total ? 0 : 1;
}
