#include "figures.h"

#include "benchclock.h"
#include "launch.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace klb {

void cpu(const Paths& paths, int runs, int seconds, const Servers& server, XPointer& pointer, Results& out)
{
    log("CPU: idle, and while the mantra loops");
    CpuPair appIdle, floorIdle, appLoop, bareLoop;
    enum Step { appStep, floorStep, bareStep };
    for (int i = 0; i < runs; ++i) {
        std::vector<Step> order = {appStep, floorStep, bareStep};
        std::rotate(order.begin(), order.begin() + i % 3, order.end());
        for (Step step : order) {
            if (step == bareStep) {
                Subject loop({paths.self, "loop"}, {"PULSE_SERVER=" + envText("PULSE_SERVER"), "LC_ALL=C.UTF-8"});
                sleepMs(1000);
                measure(loop.pid(), server, seconds, bareLoop);
                loop.signal(SIGTERM);
                loop.waitExit(3000);
                continue;
            }
            Launch launch(paths, step == appStep ? Kind::app : Kind::floor);
            if (!launch.ok())
                continue;
            // Past the start-up work that follows the first frame (decoding, opening the output).
            sleepMs(2000);
            measure(launch.target(), server, seconds, step == appStep ? appIdle : floorIdle);
            if (step != appStep)
                continue;
            const auto block = launch.aim(pointer);
            if (!block)
                continue;
            pointer.moveTo(*block);
            pointer.click();
            sleepMs(1500); // the knock has played out; only the mantra sounds
            measure(launch.target(), server, seconds, appLoop);
        }
    }
    const double seconds30 = double(appIdle.own.ns) / 1e9;
    out.rows.push_back({"idle CPU, app/floor (% of a core)", fixed(appIdle.own.percent(), 2),
                        fixed(floorIdle.own.percent(), 2), "—", "0.0 %", appIdle.own.percent() < 0.1 ? "yes" : "no"});
    out.rows.push_back({"idle CPU, sound server meanwhile (%)", fixed(appIdle.server.percent(), 2),
                        fixed(floorIdle.server.percent(), 2), "—", "0.0 %",
                        appIdle.server.percent() < 0.1 ? "yes" : "no"});
    const double app = appLoop.own.percent() + appLoop.server.percent();
    const double bare = bareLoop.own.percent() + bareLoop.server.percent();
    out.rows.push_back({"CPU while the mantra loops, client + server (%)", fixed(app, 2), fixed(bare, 2) + " ¹",
                        fixed(app / bare, 2), "≤ 1.0 × bare loop", app <= bare ? "yes" : "no"});
    out.notes.push_back("CPU: " + std::to_string(runs) + " alternating slices of " + std::to_string(seconds) +
                        " s each (" + fixed(seconds30, 0) + " s per figure), from utime+stime in /proc/PID/stat " +
                        "(resolution " + fixed(100.0 / double(::sysconf(_SC_CLK_TCK)) / seconds30, 3) +
                        " %). Mantra: app " + fixed(appLoop.own.percent(), 2) + " % + server " +
                        fixed(appLoop.server.percent(), 2) + " %; bare loop " + fixed(bareLoop.own.percent(), 2) +
                        " % + server " + fixed(bareLoop.server.percent(), 2) + " %; median slice app+server " +
                        fixed(median(appLoop.own.slices) + median(appLoop.server.slices), 2) + " %, bare " +
                        fixed(median(bareLoop.own.slices) + median(bareLoop.server.slices), 2) + " %.");
    out.notes.push_back("¹ The floor column of the mantra row is the bare loop: `driver loop` writes the decoded "
                        "mantra round and round through libpulse-simple into the same server, with a 250 ms buffer.");
}

// Auto-knock's pace (a knock every 2 s, the mantra looping): clicked through XTest, as the timer's
// knock and a click do the same work past the input.
void autoKnock(const Paths& paths, int seconds, const Servers& server, XPointer& pointer, Results& out)
{
    log("CPU during " + std::to_string(seconds) + " s of knocks every 2 s");
    Launch launch(paths, Kind::app);
    const auto block = launch.ok() ? launch.aim(pointer) : std::nullopt;
    if (!block) {
        log("app: no window to knock on");
        return;
    }
    pointer.moveTo(*block);
    sleepMs(2000);
    const long long own0 = cpuTicks(launch.target()), server0 = cpuTicks(server);
    const std::int64_t t0 = monotonicNs();
    for (int k = 0; k < seconds / 2; ++k) {
        while (monotonicNs() < t0 + std::int64_t(k) * 2'000'000'000)
            sleepMs(5);
        pointer.click();
    }
    while (monotonicNs() < t0 + std::int64_t(seconds) * 1'000'000'000)
        sleepMs(10);
    CpuPair pair;
    const std::int64_t span = monotonicNs() - t0;
    pair.own.add(cpuTicks(launch.target()) - own0, span);
    pair.server.add(cpuTicks(server) - server0, span);
    const double sum = pair.own.percent() + pair.server.percent();
    out.rows.push_back({"CPU, a knock every 2 s for " + std::to_string(seconds) + " s, app + server (%)", fixed(sum, 2),
                        "—", "—", "≤ 0.8 %", sum <= 0.8 ? "yes" : "no"});
    out.notes.push_back("Knocks every 2 s: app " + fixed(pair.own.percent(), 2) + " % + server " +
                        fixed(pair.server.percent(), 2) + " %.");
}

} // namespace klb
