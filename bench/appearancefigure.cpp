#include "figures.h"

#include "benchclock.h"
#include "launch.h"

#include <map>
#include <string>
#include <vector>

namespace klb {

// 外观 深色 against no koulingban.conf: the dark scheme is derived before the first frame, the light
// face never is.
void appearanceStartup(const Paths& paths, int runs, Results& out)
{
    log("first painted frame, 深色 and 浅色");
    std::map<bool, std::vector<double>> ms = firstPaints(paths, runs, "[display]\nappearance=1\n"); // dark?
    const double darkMs = median(ms[true]), lightMs = median(ms[false]);
    out.rows.push_back({"first painted frame, 深色 (app) / 浅色 (floor) (ms, median)", fixed(darkMs, 1),
                        fixed(lightMs, 1), fixed(darkMs / lightMs, 3), "≤ 1.02 ×",
                        darkMs <= 1.02 * lightMs ? "yes" : "no"});
    out.notes.push_back("Appearance: display/appearance=1 against no koulingban.conf; " +
                        std::to_string(ms[true].size()) + " + " + std::to_string(ms[false].size()) +
                        " alternating runs; p90 " + fixed(percentile(ms[true], 0.9), 1) + " / " +
                        fixed(percentile(ms[false], 0.9), 1) + " ms.");
}

} // namespace klb
