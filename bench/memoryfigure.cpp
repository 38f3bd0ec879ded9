/*
 * Compares the peak memory of the app and the floor over the same 20 clicks. Each launch runs
 * under /usr/bin/time, whose report is read once the program has ended, and the medians per kind
 * make one row and its verdict. A launch without a window or a figure is left out.
 */
#include "figures.h"

#include "benchclock.h"
#include "launch.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

namespace klb {

void peakRss(const Paths& paths, int runs, double pcmBytes, XPointer& pointer, Results& out)
{
    log("peak RSS over 20 knocks");
    std::map<Kind, std::vector<double>> mib;
    for (int i = 0; i < runs; ++i) {
        // App first on even passes, floor first on odd ones, so neither kind always follows the
        // other.
        for (Kind kind : (i % 2 ? std::vector{Kind::floor, Kind::app} : std::vector{Kind::app, Kind::floor})) {
            const std::string timeFile = (paths.work / "time.txt").string();
            std::filesystem::remove(timeFile);
            {
                // Must be destroyed before maxRssKb() reads timeFile, as time reports only when
                // its child exits.
                Launch launch(paths, kind, timeFile);
                const auto block = launch.ok() ? launch.aim(pointer) : std::nullopt;
                if (!block) {
                    log(std::string(name(kind)) + ": no window to knock on");
                    continue;
                }
                pointer.moveTo(*block);
                for (int k = 0; k < 20; ++k) {
                    pointer.click();
                    sleepMs(100);
                }
                sleepMs(500);
            }
            if (const long long kb = maxRssKb(timeFile); kb > 0)
                mib[kind].push_back(double(kb) / 1024.0);
        }
    }
    // With a floor of 50.0 MiB, the app passes up to 60.0.
    const double app = median(mib[Kind::app]), floor = median(mib[Kind::floor]);
    out.rows.push_back({"peak RSS, 20 knocks then SIGTERM (MiB, median)", fixed(app, 1), fixed(floor, 1),
                        fixed(app / floor, 2), "≤ 1.20 × floor", app <= 1.20 * floor ? "yes" : "no"});
    out.notes.push_back("Decoded PCM the app holds: the knock, " + fixed(pcmBytes / 1024.0, 0) +
                        " KiB; the mantra plays from its kept decode on disk, and its stop's fade reads back from "
                        "there what the server may still hold.");
}

} // namespace klb
