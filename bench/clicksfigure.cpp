/*
 * Clicks the woodblock through the X server in bursts at three rates and matches each click's
 * stamp with what the sink's recording and the app's printed paints show after it. Stamps, onsets
 * and paints must share one time line, since they are subtracted from each other. Each launch adds
 * to sums kept across launches, and the rows and the note are made from these at the end. Sound is
 * judged from all three bursts, movement from the slowest one alone.
 */
#include "figures.h"

#include "benchclock.h"
#include "launch.h"
#include "sinkrecorder.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace klb {

namespace {

// One run of clicks at a steady rate. The label is also the key of its tally in heardOf, and at
// holds the stamps that pointer.click() returns, in ascending order.
struct Burst {
    std::string label;
    int clicks;
    int intervalMs;
    std::vector<std::int64_t> at;
};

} // namespace

// A launch that fails its first knock is skipped and adds nothing to the sums; a recorder that
// can't start ends the whole figure before a row is written.
void clicks(const Paths& paths, int launches, XPointer& pointer, Results& out)
{
    log("click to sound, click to first moved frame");
    std::vector<double> soundMs, fastSoundMs, frameMs;
    std::map<std::string, std::pair<int, int>> heardOf; // label -> heard, clicks
    int bobs = 0, droppedBobs = 0;
    double worstGap = 0;
    int framesPerBob = 0;
    for (int l = 0; l < launches; ++l) {
        // Made before the app is launched, so that the recording already runs when the first
        // measured click comes.
        SinkRecorder recorder(QString::fromStdString(envText("PULSE_SERVER")));
        if (!recorder.ok()) {
            log("cannot record: " + recorder.error().toStdString());
            return;
        }
        Launch launch(paths, Kind::app);
        if (!launch.knockOnceMuteMantra(pointer))
            continue;
        sleepMs(300);
        std::vector<Burst> bursts = {{"4/s", 20, 250, {}}, {"10/s", 30, 100, {}}, {"20/s", 40, 50, {}}};
        for (Burst& burst : bursts) {
            const std::int64_t start = monotonicNs();
            for (int k = 0; k < burst.clicks; ++k) {
                // Paced on the clock, not on sleeps, so the rate holds.
                const std::int64_t due = start + std::int64_t(k) * burst.intervalMs * 1000000;
                while (monotonicNs() < due)
                    sleepMs(1);
                burst.at.push_back(pointer.click());
            }
            // Longer than the widest window, 250 ms, so the last click of a burst is settled
            // before the next burst starts.
            sleepMs(700);
        }
        launch.quit();
        recorder.finish();

        const QByteArray pcm = recorder.pcm();
        // Two readings of the same recording: onsets after a quiet stretch for the slower bursts,
        // rising peaks for the one whose knocks run into each other.
        std::vector<std::int64_t> heard, heardRising;
        for (qint64 frame : SinkRecorder::onsetsAfterQuiet(pcm))
            heard.push_back(recorder.readTimeOf(frame));
        for (qint64 frame : SinkRecorder::onsets(pcm))
            heardRising.push_back(recorder.readTimeOf(frame));
        for (const Burst& burst : bursts) {
            // Of the three bursts this holds for 20/s alone, at 50 ms. Its latencies go to
            // fastSoundMs, apart from those behind the median and p90 of the row.
            const bool overlapping = burst.intervalMs < 100;
            const std::vector<double> ms = latencies(burst.at, overlapping ? heardRising : heard, burst.intervalMs);
            if (overlapping)
                for (double v : ms)
                    if (!std::isnan(v))
                        fastSoundMs.push_back(v);
            // The first use of a label creates its pair as 0, 0; later launches add to it.
            auto& [h, n] = heardOf[burst.label];
            for (double v : ms) {
                ++n;
                if (!std::isnan(v)) {
                    ++h;
                    if (burst.intervalMs >= 100)
                        soundMs.push_back(v);
                }
            }
        }

        // Frames: the app prints v at every paint of the block.
        const std::vector<Subject::Line> lines = launch.process().lines();
        // When each paint was printed and its v. The searches below take the first match, so they
        // depend on the order of the lines.
        std::vector<std::pair<std::int64_t, double>> paints;
        for (const Subject::Line& line : lines) {
            char* end = nullptr;
            const double v = std::strtod(line.text.c_str(), &end);
            // The whole line must be a number: "-3.5" is a paint, "-3.5 px" or an empty line is
            // not.
            if (end != line.text.c_str() && *end == '\0')
                paints.emplace_back(line.at, v);
        }
        // At 4/s the clicks are 250 ms apart, which is also the longest wait for movement allowed
        // below.
        for (std::int64_t c : bursts[0].at) {
            auto it = std::find_if(paints.begin(), paints.end(), [c](const auto& p) { return p.first > c; });
            // The first paint after the click may still show the block at rest, v = 0; the first
            // other value is the movement. Both searches may reach the end, which has to be tested
            // before moved is read.
            const auto moved = std::find_if(it, paints.end(), [](const auto& p) { return p.second != 0.0; });
            if (moved == paints.end() || moved->first > c + 250000000)
                continue;
            frameMs.push_back(double(moved->first - c) / 1e6);
            // The bob: from the first moved frame to the one at its end.
            auto last = std::find_if(moved, paints.end(), [](const auto& p) { return p.second <= -10.0; });
            // Without a paint at -10 or below the bob has no end to measure to, so it is left out
            // of the count, though its first moved frame is kept.
            if (last == paints.end())
                continue;
            ++bobs;
            double gap = 0;
            // Stops before last, so next(p) is at most last and can be read.
            for (auto p = moved; p != last; ++p)
                gap = std::max(gap, double(std::next(p)->first - p->first) / 1e6);
            worstGap = std::max(worstGap, gap);
            // Counted from the first paint after the click, with both ends included, so paints at
            // rest before the movement count too.
            framesPerBob = std::max(framesPerBob, int(std::distance(it, last)) + 1);
            // The limit is 25 ms: paints one frame apart lie about 16.7 ms from each other, and
            // one missed frame makes that 33.3 ms.
            if (gap > 1.5 * FrameMs)
                ++droppedBobs;
        }
    }
    const double med = median(soundMs), p90 = percentile(soundMs, 0.9);
    bool allHeard = true;
    std::string heardText;
    for (const char* label : {"10/s", "20/s", "4/s"}) {
        const auto [h, n] = heardOf[label];
        // 4/s is shown in the row but doesn't decide it. A rate with no clicks at all, as when
        // each launch failed, counts as not met.
        if (std::string(label) != "4/s")
            allHeard = allHeard && n > 0 && h == n;
        heardText +=
            std::string(heardText.empty() ? "" : ", ") + label + " " + std::to_string(h) + "/" + std::to_string(n);
    }
    // With no latencies both values are NAN, each comparison is false and the row says "no" beside
    // two dashes.
    out.rows.push_back({"click → sound (ms, median / p90)", fixed(med, 1) + " / " + fixed(p90, 1), "—", "—",
                        "≤ 7 / ≤ 9", med <= 7 && p90 <= 9 ? "yes" : "no"});
    out.rows.push_back({"clicks heard", heardText, "—", "—", "100 % at 10/s and 20/s", allHeard ? "yes" : "no"});
    const double frame = median(frameMs);
    out.rows.push_back(
        {"click → first moved frame (ms, median)", fixed(frame, 1), "—", "—", "≤ 17", frame <= 17 ? "yes" : "no"});
    out.rows.push_back(
        {"bobs with a dropped frame",
         std::to_string(droppedBobs) + " of " + std::to_string(bobs) + " (longest gap " + fixed(worstGap, 1) + " ms)",
         "—", "—", "none (no gap > 25 ms)", bobs > 0 && droppedBobs == 0 ? "yes" : "no"});
    out.notes.push_back("Click → sound: XTest clicks on the woodblock (press stamped before it leaves for the X "
                        "server); the null sink's monitor recorded at 5 ms fragments, each read stamped; onset = "
                        "first frame with |x| > 0.1 after ≥ 20 ms at or below it, timed by the return of its read. "
                        "The mantra starts at the first knock; its stream is then muted, so "
                        "the recording holds only knocks while the app plays both as it always does. Latencies from "
                        "the 4/s and 10/s bursts (" +
                        std::to_string(soundMs.size()) +
                        " clicks), p90 by nearest "
                        "rank. At 20/s knocks overlap and the level never rests 20 ms below 0.1, so there an onset "
                        "is a 2 ms peak above 0.12 and 1.8 × the peaks 4–6 ms before it; latency at 20/s: median " +
                        fixed(median(fastSoundMs), 1) + " ms, p90 " + fixed(percentile(fastSoundMs, 0.9), 1) +
                        " ms. Click → frame median of " + std::to_string(frameMs.size()) + " clicks at 4/s, p90 " +
                        fixed(percentile(frameMs, 0.9), 1) + " ms; up to " + std::to_string(framesPerBob) +
                        " paints per bob.");
}

} // namespace klb
