/*
 * Runs storebench as a separate process and turns the key and value lines it prints into two
 * result rows and a note. The process has to end before its output is read; the values then go by
 * key into a map, from which both verdicts are drawn. If it does not end in time, a log line is
 * all that is left of the run.
 */
#include "figures.h"

#include "subject.h"

#include <algorithm>
#include <map>
#include <sstream>
#include <string>

namespace klb {

void store(const Paths& paths, int seconds, Results& out)
{
    log("store throughput (" + std::to_string(seconds) + " s)");
    const std::filesystem::path file = paths.work / "store" / "preferences.json";
    std::filesystem::create_directories(file.parent_path());
    Subject bench({paths.storebench, file.string(), std::to_string(seconds), "50"}, {"LC_ALL=C.UTF-8"});
    // The extra minute leaves room for start-up and the last flush: 30 s of knocks may take up to
    // 90,000 ms.
    if (!bench.waitExit((seconds + 60) * 1000)) {
        log("storebench did not finish");
        return;
    }
    // It prints all at its end: the pipe may still hold that when it has been reaped.
    bench.waitFor([](const std::string& line) { return line.rfind("exit_flush_us ", 0) == 0; }, 5000);
    std::map<std::string, long long> v;
    for (const Subject::Line& line : bench.lines()) {
        std::istringstream fields(line.text);
        std::string key;
        long long value = 0;
        // A line that is not a word and a number is left out. A key that never came reads as 0
        // from the map.
        if (fields >> key >> value)
            v[key] = value;
    }
    // Without the second test, a run that printed nothing would compare 0 with 0 and pass.
    const bool allStored = v["stored"] == v["knocks"] && v["knocks"] > 0;
    // The worse of the knock's own calls and the store's events, in ms: 2500 and 3100 µs give 3.1.
    const double stall = double(std::max(v["call_max_us"], v["store_event_max_us"])) / 1000.0;
    out.rows.push_back({"store: 50 knocks/s for " + std::to_string(seconds) + " s, stored",
                        std::to_string(v["stored"]) + " of " + std::to_string(v["knocks"]), "—", "—", "all",
                        allStored ? "yes" : "no"});
    out.rows.push_back({"store: UI-thread stall from the store (ms, max)", fixed(stall, 2), "—", "—", "≤ 4",
                        stall <= 4 ? "yes" : "no"});
    out.notes.push_back("Store: on " + paths.work.string() +
                        " (fsync'd); per knock an add and a load as the knock "
                        "screen does: call median " +
                        fixed(double(v["call_median_us"]) / 1000, 3) + " ms, p99 " +
                        fixed(double(v["call_p99_us"]) / 1000, 3) + " ms, max " +
                        fixed(double(v["call_max_us"]) / 1000, 2) + " ms; the store's own events on the UI thread (" +
                        std::to_string(v["store_events"]) + " finished writes) max " +
                        fixed(double(v["store_event_max_us"]) / 1000, 2) + " ms; longest event-loop stall from any " +
                        "cause " + fixed(double(v["loop_stall_max_us"]) / 1000, 2) + " ms; the flush at exit " +
                        fixed(double(v["exit_flush_us"]) / 1000, 2) + " ms.");
}

} // namespace klb
