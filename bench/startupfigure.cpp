/*
 * Times the app's first painted frame against the floor program's over alternating launches, and
 * adds one row with the verdict and one note to the results. Each is launched once unmeasured
 * first; a launch that paints nothing is logged and leaves no time.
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

void startup(const Paths& paths, int runs, Results& out)
{
    log("start to first painted frame");
    for (Kind kind : {Kind::app, Kind::floor})
        Launch warm(paths, kind); // the page cache holds both programs and their libraries afterwards
    std::map<Kind, std::vector<double>> ms;
    for (int i = 0; i < runs; ++i) {
        // Even runs start the app first and odd runs the floor, so neither always gains from
        // following the other.
        for (Kind kind : (i % 2 ? std::vector{Kind::floor, Kind::app} : std::vector{Kind::app, Kind::floor})) {
            Launch launch(paths, kind);
            if (launch.ok())
                ms[kind].push_back(launch.firstPaintMs());
            else
                log(std::string(name(kind)) + " painted no first frame");
        }
    }
    const double app = median(ms[Kind::app]), floor = median(ms[Kind::floor]);
    // The verdict uses the unrounded medians: 220 ms against 200 gives 1.10 and passes.
    out.rows.push_back({"start to first painted frame (ms, median)", fixed(app, 1), fixed(floor, 1),
                        fixed(app / floor, 2), "≤ 1.15 × floor", app <= 1.15 * floor ? "yes" : "no"});
    out.notes.push_back("First paint: " + std::to_string(ms[Kind::app].size()) + " + " +
                        std::to_string(ms[Kind::floor].size()) + " runs; app p90 " +
                        fixed(percentile(ms[Kind::app], 0.9), 1) + " ms, floor p90 " +
                        fixed(percentile(ms[Kind::floor], 0.9), 1) + " ms.");
}

} // namespace klb
