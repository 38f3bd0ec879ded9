/*
 * Measures the app from outside in two figures, each adding a row and a note to the caller's
 * results. One compares the median first paint with the sitting shown and hidden; the other sets
 * the strikes recorded from the sound sink against those due, with the CPU time of app and server.
 * Both start the app through Launch with a configuration text, and a start that paints nothing is
 * logged, not counted.
 */
#include "figures.h"

#include "benchclock.h"
#include "launch.h"
#include "sinkrecorder.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace klb {

namespace {

const std::string ShowSitting = "[sitting]\nshow=true\n";
// Auto-knock on from the start at its fastest pace, the knocks alone (诵经: 不播放), so that each strike
// is an onset of its own in the sink.
const std::string FastAutoKnock = "[autoKnock]\npaceMs=500\nremember=true\nwasOn=true\n\n[sound]\nchant=2\n";

} // namespace

void sittingStartup(const Paths& paths, int runs, Results& out)
{
    log("first painted frame, 显示本次 on and off");
    {
        // A start whose time is not kept: what only a first start costs, such as reading files not
        // yet cached, then weighs on neither side.
        Launch warm(paths, Kind::app, {}, Extras{.env = {}, .conf = ShowSitting});
    }
    std::map<bool, std::vector<double>> ms;
    for (int i = 0; i < runs; ++i) {
        // The order flips with each run, on then off for run 0 and off then on for run 1, so that
        // a slow drift of the machine does not favour one side.
        for (bool on : (i % 2 ? std::vector{false, true} : std::vector{true, false})) {
            Launch launch(paths, Kind::app, {}, Extras{.env = {}, .conf = on ? ShowSitting : std::string()});
            if (launch.ok())
                ms[on].push_back(launch.firstPaintMs());
            else
                log("app painted no first frame");
        }
    }
    const double on = median(ms[true]), off = median(ms[false]);
    out.rows.push_back({"first painted frame, 显示本次 on (app) / off (floor) (ms, median)", fixed(on, 1),
                        fixed(off, 1), fixed(on / off, 3), "≤ 1.02 ×", on <= 1.02 * off ? "yes" : "no"});
    out.notes.push_back("显示本次: " + std::to_string(ms[true].size()) + " + " + std::to_string(ms[false].size()) +
                        " alternating runs; p90 " + fixed(percentile(ms[true], 0.9), 1) + " / " +
                        fixed(percentile(ms[false], 0.9), 1) + " ms.");
}

void fastAutoKnock(const Paths& paths, int seconds, const Servers& server, Results& out)
{
    log("CPU and strikes heard during " + std::to_string(seconds) + " s of auto-knock every 0.5 s");
    // Recording starts before the app and finishes after it quits, so the measured span lies
    // wholly inside it.
    SinkRecorder recorder(QString::fromStdString(envText("PULSE_SERVER")));
    if (!recorder.ok()) {
        log("cannot record: " + recorder.error().toStdString());
        return;
    }
    Launch launch(paths, Kind::app, {}, Extras{.env = {}, .conf = FastAutoKnock});
    if (!launch.ok()) {
        log("app painted no first frame");
        return;
    }
    // Past the start's own work: the sound module loaded, the first knocks sounding.
    sleepMs(3000);
    const long long own0 = cpuNs(launch.target()), server0 = cpuNs(server);
    const std::int64_t t0 = monotonicNs();
    while (monotonicNs() < t0 + std::int64_t(seconds) * 1'000'000'000)
        sleepMs(50);
    // The loop can overshoot by a sleep, so the end is read again and the real span is used for
    // both the CPU shares and the strikes due.
    const std::int64_t t1 = monotonicNs();
    CpuPair pair;
    pair.own.add(cpuNs(launch.target()) - own0, t1 - t0);
    pair.server.add(cpuNs(server) - server0, t1 - t0);
    launch.quit();
    recorder.finish();
    int heard = 0;
    for (qint64 frame : SinkRecorder::onsets(recorder.pcm())) {
        const qint64 at = recorder.readTimeOf(frame);
        // Only onsets from t0 up to but not including t1 count, which drops the knocks of the
        // three seconds before.
        heard += at >= t0 && at < t1 ? 1 : 0;
    }
    // Division drops an unfinished period: a span of 10.04 s makes 20 strikes due.
    const int due = int((t1 - t0) / 500'000'000);
    const double sum = pair.own.percent() + pair.server.percent();
    out.rows.push_back({"CPU, auto-knock every 0.5 s for " + std::to_string(seconds) + " s, app + server (%)",
                        fixed(sum, 2), "—", "—", "every strike heard", heard >= due ? "yes" : "no"});
    out.notes.push_back("Auto-knock every 0.5 s (诵经 不播放): app " + fixed(pair.own.percent(), 2) + " % + server " +
                        fixed(pair.server.percent(), 2) + " %; " + std::to_string(heard) + " strikes heard of " +
                        std::to_string(due) + " due in the span.");
}

} // namespace klb
