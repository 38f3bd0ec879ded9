/*
 * Measures two things about the app and adds a row and a note for each to the results. One starts
 * it repeatedly with and without a settings text and compares the median times to the first
 * painted frame. The other clicks while the sound output is recorded, then searches the recording
 * near each click for a piece of the bell and compares the bell's delay with the knock's. Click
 * times and read times are subtracted from each other, so both must come from one clock.
 */
#include "figures.h"

#include "benchclock.h"
#include "launch.h"
#include "sinkrecorder.h"
#include "sounddecoder.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace klb {

namespace {

const std::string Bell = "music/bell.mp3";

// Everything the settings screen adds to the knock screen, on, and both volumes at half.
const std::string EverySetting = "[sound]\nknockVolume=50\nchantVolume=50\nroundBell=true\n\n"
                                 "[count]\nroundSize=108\ndailyGoal=1000\n\n"
                                 "[display]\nfloatingMerit=true\n";
// Every knock fills a round: each click rings the bell.
const std::string RoundOfOne = "[sound]\nroundBell=true\n\n[count]\nroundSize=1\n";

constexpr int BellClicks = 6;
// Longer than the bell's ring, so each is heard alone.
constexpr int BellGapMs = 3200;

// Where in [from, to] the recording best matches sound (its first channel), and how well (1 for the
// sound alone, whatever its volume).
std::pair<qint64, double> placement(const QByteArray& recorded, const QByteArray& sound, qint64 from, qint64 to)
{
    const qint64 length = sound.size() / SoundDecoder::BytesPerFrame;
    double soundEnergy = 0;
    for (qint64 i = 0; i < length; ++i)
        soundEnergy += std::pow(SinkRecorder::sample(sound, i, 0), 2);
    // A position of -1 means nothing matched; the caller tests for it.
    std::pair<qint64, double> best{-1, 0};
    // The last start at which the whole sound still fits. A recording shorter than the sound makes
    // it negative, and the loop does not run.
    const qint64 last = std::min(to, recorded.size() / SoundDecoder::BytesPerFrame - length);
    for (qint64 at = std::max<qint64>(0, from); at <= last; ++at) {
        double dot = 0;
        double energy = 0;
        for (qint64 i = 0; i < length; ++i) {
            const double x = SinkRecorder::sample(recorded, at + i, 0);
            dot += x * SinkRecorder::sample(sound, i, 0);
            energy += x * x;
        }
        // Dividing by both energies takes the volume out: the sound at half volume gives half the
        // dot product and a quarter of the energy, and 0.5 / sqrt(0.25) is 1 again. A silent
        // stretch has no energy to divide by and is passed over. On equal scores the earliest
        // place stays.
        if (energy > 0 && dot / std::sqrt(energy * soundEnergy) > best.second)
            best = {at, dot / std::sqrt(energy * soundEnergy)};
    }
    return best;
}

} // namespace

std::map<bool, std::vector<double>> firstPaints(const Paths& paths, int runs, const std::string& conf)
{
    {
        // This start is not measured; it takes the cost of cold caches, and the block ends it
        // before the first measured one.
        Launch warm(paths, Kind::app, {}, Extras{.env = {}, .conf = conf});
    }
    std::map<bool, std::vector<double>> ms; // with conf?
    for (int i = 0; i < runs; ++i) {
        // The order flips each run: with, without, then without, with. A slow drift of the machine
        // so weighs on both sides alike.
        for (bool on : (i % 2 ? std::vector{false, true} : std::vector{true, false})) {
            Launch launch(paths, Kind::app, {}, Extras{.env = {}, .conf = on ? conf : std::string()});
            // A start that painted nothing is left out, so the two lists can differ in length; the
            // note gives both sizes.
            if (launch.ok())
                ms[on].push_back(launch.firstPaintMs());
            else
                log("app painted no first frame");
        }
    }
    return ms;
}

void settingsStartup(const Paths& paths, int runs, Results& out)
{
    log("first painted frame, every setting on and none");
    std::map<bool, std::vector<double>> ms = firstPaints(paths, runs, EverySetting);
    const double on = median(ms[true]), off = median(ms[false]);
    // The limit is relative: a floor of 200 ms allows 204 ms with every setting on.
    out.rows.push_back({"first painted frame, every setting on (app) / none (floor) (ms, median)", fixed(on, 1),
                        fixed(off, 1), fixed(on / off, 3), "≤ 1.02 ×", on <= 1.02 * off ? "yes" : "no"});
    out.notes.push_back("Settings: rounds of 108, a daily goal of 1000, 功德 +1, both volumes at 50 %, the bell on, "
                        "against no koulingban.conf; " +
                        std::to_string(ms[true].size()) + " + " + std::to_string(ms[false].size()) +
                        " alternating runs; p90 " + fixed(percentile(ms[true], 0.9), 1) + " / " +
                        fixed(percentile(ms[false], 0.9), 1) + " ms.");
}

void bell(const Paths& paths, int launches, XPointer& pointer, Results& out)
{
    log("click to bell, a knock that fills a round");
    const QByteArray asset = SoundDecoder::decodeAsset(QString::fromStdString(Bell)).pcm;
    // 50 ms of its ring from 0.3 s on, past the knock that sounds with its strike: placed in the
    // recording, it places the bell's start to the frame.
    const qint64 ringFrom = SinkRecorder::Rate * 3 / 10;
    const QByteArray ring = asset.mid(qsizetype(ringFrom) * SoundDecoder::BytesPerFrame,
                                      qsizetype(SinkRecorder::Rate / 20) * SoundDecoder::BytesPerFrame);
    std::vector<double> bellMs, knockMs, match;
    int clicked = 0;
    for (int l = 0; l < launches; ++l) {
        // Each launch has its own recorder, running before the app starts so that every click
        // falls within the recording.
        SinkRecorder recorder(QString::fromStdString(envText("PULSE_SERVER")));
        if (!recorder.ok()) {
            log("cannot record: " + recorder.error().toStdString());
            return;
        }
        Launch launch(paths, Kind::app, {}, Extras{.env = {}, .conf = RoundOfOne});
        // That knock rings a first bell too: it rings out before the measured ones.
        if (!launch.knockOnceMuteMantra(pointer))
            continue;
        sleepMs(BellGapMs - 1500);
        std::vector<std::int64_t> at;
        for (int k = 0; k < BellClicks; ++k) {
            at.push_back(pointer.click());
            sleepMs(BellGapMs);
        }
        launch.quit();
        // The recording is finished before its samples and read times are used below.
        recorder.finish();

        const QByteArray pcm = recorder.pcm();
        // Onsets in ascending order of time, as the binary search below needs.
        std::vector<std::int64_t> heard;
        for (qint64 frame : SinkRecorder::onsetsAfterQuiet(pcm))
            heard.push_back(recorder.readTimeOf(frame));
        for (std::int64_t c : at) {
            ++clicked;
            // The ring is due ringFrom frames after the bell's start. Searching from 10 ms before
            // that point, over 200 ms, covers bells that start from 10 ms before the click to 190
            // ms after it.
            const qint64 from = recorder.frameAt(c) + ringFrom - SinkRecorder::Rate / 100;
            const auto [frame, score] = placement(pcm, ring, from, from + SinkRecorder::Rate / 5);
            const auto knock = std::lower_bound(heard.begin(), heard.end(), c);
            // The first onset after the click counts as its knock only within 250 ms; a later one
            // is taken to belong to something else.
            if (knock != heard.end() && *knock < c + 250000000)
                knockMs.push_back(double(*knock - c) / 1e6);
            // A weak likeness counts as a bell not found: the click stays in the total, but gives
            // no time.
            if (frame < 0 || score < 0.8)
                continue;
            match.push_back(score);
            // Steps back from the ring to the bell's start: a ring placed 0.34 s after the click
            // means a bell that began 40 ms after it.
            bellMs.push_back(double(recorder.readTimeOf(frame - ringFrom) - c) / 1e6);
        }
    }
    // The bell goes with the knock that fills the round: it is due when that knock is heard.
    const double med = median(bellMs), knock = median(knockMs);
    // With the knocks' median at 30 ms, the bells' may be up to 32 ms.
    out.rows.push_back({"click → bell, a knock that fills a round (ms, median / p90)",
                        fixed(med, 1) + " / " + fixed(percentile(bellMs, 0.9), 1), "—", "—",
                        "with its knock (≤ its median + 2)", med <= knock + 2 ? "yes" : "no"});
    out.notes.push_back("Bell: rounds of 1, a click every " + std::to_string(BellGapMs) + " ms, the mantra muted; " +
                        std::to_string(bellMs.size()) + " of " + std::to_string(clicked) +
                        " bells found, by the best placement of 50 ms of the bell asset's ring (from 0.3 s) in the "
                        "recording (likeness median " +
                        fixed(median(match), 3) +
                        "), its start timed by the return of the read that held it; the knocks of the same clicks: "
                        "median " +
                        fixed(knock, 1) + " ms.");
}

} // namespace klb
