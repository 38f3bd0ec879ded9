#include "figures.h"

#include "subject.h"

#include <csignal>
#include <cstdlib>
#include <string>
#include <vector>

namespace klb {

// The design not taken: a knock in a native pw_stream, the mantra in another, both at one graph size
// throughout (no change of size, so no skip in the mantra). From inside the probe: the time from a
// knock being wanted to its first buffer going to PipeWire, which a click's sound can only follow.
// The knocks come out of step with the cycle, so that every phase of it is met.
void nativeKnocks(const Paths& paths, Results& out)
{
    constexpr int everyMs = 197;
    constexpr int seconds = 25;
    const auto env = pipeWireClientEnv();
    const std::string probe = nativeProbePath(paths);
    if (!env || probe.empty())
        return;
    log("native PipeWire probe: knocks at a fixed graph size");
    std::string sizes;
    for (int quantum : {512, 256}) {
        const std::string latency = std::to_string(quantum) + "/48000";
        Subject subject({probe, "knocks", "--every", std::to_string(everyMs), "--latency", latency, "--knock-latency",
                         latency, "--warm-ms", "-1", "--seconds", std::to_string(seconds)},
                        *env);
        if (!subject.waitExit((seconds + 15) * 1000)) {
            subject.signal(SIGKILL);
            log("pwnative did not end");
            continue;
        }
        std::vector<double> ms;
        const std::string marker = "wanted->handed ";
        for (const Subject::Line& line : subject.lines()) {
            if (line.text.rfind("knock ", 0) != 0)
                continue;
            if (const auto at = line.text.find(marker); at != std::string::npos)
                ms.push_back(std::atof(line.text.c_str() + at + marker.size()));
        }
        if (ms.empty())
            continue;
        out.rows.push_back({"native probe, a knock wanted → handed to PipeWire, graph of " + std::to_string(quantum) +
                                " frames (ms, median / p90) ⁵",
                            fixed(median(ms), 1) + " / " + fixed(percentile(ms, 0.9), 1), "—", "—", "report only",
                            "—"});
        sizes += (sizes.empty() ? "" : ", ") + std::to_string(ms.size()) + " at " + std::to_string(quantum);
    }
    if (!sizes.empty())
        out.notes.push_back("⁵ bench/pwnative knocks: the knock in its own pw_stream kept active, the mantra in "
                            "another, both at node.latency N/48000, a knock every " +
                            std::to_string(everyMs) + " ms for " + std::to_string(seconds) + " s (" + sizes +
                            "); from the knock's wanted time (set on the main thread) to the data thread's queueing "
                            "of its first buffer. A click's sound comes later still: the input, the sink, the "
                            "recording.");
}

} // namespace klb
