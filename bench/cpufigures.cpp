/*
 * Measures the CPU cost of the app, idle, looping the mantra and under steady knocks, and sets the
 * first two beside other programs. cpu() takes short slices of the subjects in turn, round after
 * round, adds them to one CpuPair per subject and turns the totals into rows and notes at the end.
 * autoKnock() takes one long span of timed clicks instead. Both read the client's and the sound
 * server's clocks over the same wall time, so the two shares can be summed and work shifted from
 * one to the other does not look like a saving.
 */
#include "figures.h"

#include "benchclock.h"
#include "launch.h"
#include "sounddecoder.h"
#include "subject.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace klb {

namespace {

// The server's own command-line player with the same decoded mantra: a real client to hold the app to.
struct Reference {
    // Printed in rows and notes, and compared in nativeProbe() to tell which player was chosen.
    std::string name;
    std::vector<std::string> argv;
    // NAME=value strings that point the player at the server being measured.
    std::vector<std::string> env;
};

void putLittle(std::ofstream& out, std::uint32_t value, int bytes)
{
    // Lowest byte first whatever the machine's own order: 44100 (0xAC44) in four bytes is 44 AC 00
    // 00.
    for (int i = 0; i < bytes; ++i)
        out.put(char((value >> (8 * i)) & 0xff));
}

std::optional<Reference> reference(const Paths& paths)
{
    const SoundDecoder::Result mantra = SoundDecoder::decodeAsset(QString::fromStdString(Mantra));
    if (!mantra.ok())
        return std::nullopt;
    const std::filesystem::path wav = paths.work / "mantra.wav";
    std::ofstream out(wav, std::ios::binary);
    // The sizes in a WAV header are 32 bits wide.
    const auto size = std::uint32_t(mantra.pcm.size());
    const auto rate = std::uint32_t(mantra.rate);
    out << "RIFF";
    // The RIFF size counts what follows it: 4 bytes of "WAVE", 24 of the format chunk and 8 of the
    // data chunk's heading make 36, then the samples.
    putLittle(out, 36 + size, 4);
    out << "WAVEfmt ";
    // Length of the format chunk's body, the six fields up to the bits per sample.
    putLittle(out, 16, 4);
    putLittle(out, 1, 2); // PCM
    putLittle(out, SoundDecoder::Channels, 2);
    putLittle(out, rate, 4);
    // Bytes per second: 48000 frames of 4 bytes would be 192000.
    putLittle(out, rate * SoundDecoder::BytesPerFrame, 4);
    putLittle(out, SoundDecoder::BytesPerFrame, 2);
    // Bits per sample of one channel; this has to agree with the frame size above.
    putLittle(out, 16, 2);
    out << "data";
    putLittle(out, size, 4);
    out.write(mantra.pcm.constData(), mantra.pcm.size());
    // The stream's error state lasts, so a failed write further up shows here too. The flush also
    // puts the last buffered samples into the file before a player opens it.
    if (!out.flush())
        return std::nullopt;
    // A client environment is returned just for a PipeWire server, so this choice also decides
    // whether the native probes can run.
    if (const auto env = pipeWireClientEnv())
        return Reference{"pw-cat", {"/usr/bin/pw-cat", "--playback", wav.string()}, *env};
    return Reference{"pacat",
                     {"/usr/bin/pacat", "--file-format=wav", wav.string()},
                     {"PULSE_SERVER=" + envText("PULSE_SERVER"), "LC_ALL=C.UTF-8"}};
}

// The design not taken, in the same run: bench/pwnative plays the mantra in one native pw_stream at a
// fixed graph size. 2048 frames is the size the mantra alone runs at; 512 and 256 are the sizes a
// knock heard within 7-9 ms would keep the graph at while one may come.
constexpr int NativeQuanta[] = {2048, 512, 256};

std::optional<Reference> nativeProbe(const Paths& paths, const Reference& pwCat, int quantum)
{
    const std::string probe = nativeProbePath(paths);
    // The probe borrows pw-cat's environment and so needs that reference; with pacat there is no
    // PipeWire socket to give it.
    if (pwCat.name != "pw-cat" || probe.empty())
        return std::nullopt;
    // The latency is a fraction of a second in frames over rate: 512/48000 is about 10.7 ms.
    return Reference{"pwnative", {probe, "loop", "--latency", std::to_string(quantum) + "/48000"}, pwCat.env};
}

} // namespace

void cpu(const Paths& paths, int runs, int seconds, const Servers& server, XPointer& pointer, Results& out)
{
    log("CPU: idle, and while the mantra loops");
    CpuPair appIdle, floorIdle, appLoop, bareLoop, nativeLoop;
    // Holds pw-cat or pacat, depending on the server. When it is empty the probes are left out as
    // well, and the mantra is compared with the bare loop alone.
    const std::optional<Reference> native = reference(paths);
    // One graph size with its player and the slices gathered for it over all rounds.
    struct Probe {
        int quantum;
        Reference player;
        CpuPair tally;
    };
    std::vector<Probe> probes;
    for (int quantum : NativeQuanta) {
        // Sizes without a player are left out, so later steps index probes and not NativeQuanta.
        if (auto player = native ? nativeProbe(paths, *native, quantum) : std::nullopt)
            probes.push_back({quantum, std::move(*player), {}});
    }
    // Steps from probeStep on are the native probes, one per graph size.
    enum Step { appStep, floorStep, bareStep, nativeStep, probeStep };
    for (int i = 0; i < runs; ++i) {
        std::vector<int> order = {appStep, floorStep, bareStep, nativeStep};
        for (std::size_t p = 0; p < probes.size(); ++p)
            order.push_back(probeStep + int(p));
        // Round i begins with step i modulo the number of steps, so no subject keeps the same
        // place while the machine warms up or its load drifts. With seven steps, round 2 runs 2 to
        // 6, then 0 and 1.
        std::rotate(order.begin(), order.begin() + i % std::ptrdiff_t(order.size()), order.end());
        for (int step : order) {
            if (step == nativeStep || step >= probeStep) {
                // probeStep is 4, so step 5 is probes[1]. A null probe means the plain reference
                // player, whose slices go to nativeLoop.
                Probe* probe = step >= probeStep ? &probes[std::size_t(step - probeStep)] : nullptr;
                const Reference* player = probe ? &probe->player : (native ? &*native : nullptr);
                if (!player)
                    continue;
                // Alone on the server: any client that asks for a short latency shortens every
                // client's cycle, and the reference's cost with it.
                Subject subject(player->argv, player->env);
                // Leaves the player's start and the opening of its stream out of the slice.
                sleepMs(1000);
                measure(subject.pid(), server, seconds, probe ? probe->tally : nativeLoop);
                subject.signal(SIGTERM);
                // The player has to be gone before the next step starts, or its stream would still
                // load the server during another subject's slice.
                subject.waitExit(3000);
                continue;
            }
            if (step == bareStep) {
                // This same program, started again in its loop mode, so that its CPU time is
                // counted apart from the driver's.
                Subject loop({paths.self, "loop"}, {"PULSE_SERVER=" + envText("PULSE_SERVER"), "LC_ALL=C.UTF-8"});
                sleepMs(1000);
                measure(loop.pid(), server, seconds, bareLoop);
                loop.signal(SIGTERM);
                loop.waitExit(3000);
                continue;
            }
            Launch launch(paths, step == appStep ? Kind::app : Kind::floor);
            // A failed launch costs this slice and nothing more: percent() divides by the time
            // really measured, so the figure rests on fewer slices.
            if (!launch.ok())
                continue;
            // Past the start-up work that follows the first frame (decoding, opening the output).
            sleepMs(2000);
            // Idle has to be measured before the click below, since that starts the mantra in this
            // same process.
            measure(launch.target(), server, seconds, step == appStep ? appIdle : floorIdle);
            if (step != appStep)
                continue;
            const auto block = launch.aim(pointer);
            // The idle slice just taken still counts; only the loop slice of this round is lost.
            if (!block)
                continue;
            pointer.moveTo(*block);
            pointer.click();
            // The knock has played out and its voice has rested (on PipeWire it stays ready 3 s after
            // a knock, at the graph's short cycle): only the loop is measured, as the row says.
            sleepMs(4000);
            measure(launch.target(), server, seconds, appLoop);
        }
    }
    // The app's idle time in total, about 30 for 10 runs of 3 s, and less if launches failed.
    const double seconds30 = double(appIdle.own.ns) / 1e9;
    // Below 0.1 passes as 0.0 %: 0.07 is printed as such and meets the target. Without any slice
    // the share is NAN, the comparison is false and the row says no.
    out.rows.push_back({"idle CPU, app/floor (% of a core)", fixed(appIdle.own.percent(), 2),
                        fixed(floorIdle.own.percent(), 2), "—", "0.0 %", appIdle.own.percent() < 0.1 ? "yes" : "no"});
    out.rows.push_back({"idle CPU, sound server meanwhile (%)", fixed(appIdle.server.percent(), 2),
                        fixed(floorIdle.server.percent(), 2), "—", "0.0 %",
                        appIdle.server.percent() < 0.1 ? "yes" : "no"});
    const double app = appLoop.own.percent() + appLoop.server.percent();
    const double bare = bareLoop.own.percent() + bareLoop.server.percent();
    // The verdict uses the unrounded sums, so a printed ratio of 1.00 can still come with a no.
    // 1.20 against 1.50 gives 0.80 and a yes.
    out.rows.push_back({"CPU while the mantra loops, client + server (%)", fixed(app, 2), fixed(bare, 2) + " ¹",
                        fixed(app / bare, 2), "≤ 1.0 × bare loop", app <= bare ? "yes" : "no"});
    // The time check makes sure that at least one slice of the player was taken before anything is
    // divided by it.
    if (native && nativeLoop.own.ns > 0) {
        const double player = nativeLoop.own.percent() + nativeLoop.server.percent();
        out.rows.push_back({"CPU while the mantra loops, against " + native->name + " (%)", fixed(app, 2),
                            fixed(player, 2) + " ³", fixed(app / player, 2), "≤ 0.8 × " + native->name,
                            app <= 0.8 * player ? "yes" : "no"});
        out.notes.push_back("³ " + native->name +
                            " playing the same decoded mantra from a WAV file, alone on the server: " + native->name +
                            " " + fixed(nativeLoop.own.percent(), 2) + " % + server " +
                            fixed(nativeLoop.server.percent(), 2) + " %, in slices alternating with the app's.");
        for (const Probe& probe : probes) {
            // Divided by pw-cat's sum, not the app's: a ratio of 2.00 means the native stream at
            // this size costs twice as much as pw-cat.
            const double sum = probe.tally.own.percent() + probe.tally.server.percent();
            out.rows.push_back({"CPU, the mantra in one native pw_stream, graph of " + std::to_string(probe.quantum) +
                                    " frames, client + server (%) ⁴",
                                fixed(sum, 2), fixed(player, 2) + " ³", fixed(sum / player, 2), "report only", "—"});
        }
        if (!probes.empty())
            out.notes.push_back("⁴ bench/pwnative playing the decoded mantra in one pw_stream "
                                "(PW_STREAM_FLAG_RT_PROCESS, node.latency N/48000; the graph's size is the power of "
                                "two at or below it), alone on the server, in slices alternating with the app's, "
                                "against pw-cat: the native path's cost at the graph sizes a knock would need.");
    } else {
        log("no native reference for the mantra row");
    }
    // The medians of the slices stand beside the overall shares, so a single disturbed slice shows
    // as a gap between the two.
    out.notes.push_back("CPU: " + std::to_string(runs) + " alternating slices of " + std::to_string(seconds) +
                        " s each (" + fixed(seconds30, 0) +
                        " s per figure), from each process's CPU-time clock (ns); the mantra from 4 s after the knock "
                        "that starts it, once that knock's voice has rested. Mantra: app " +
                        fixed(appLoop.own.percent(), 2) + " % + server " + fixed(appLoop.server.percent(), 2) +
                        " %; bare loop " + fixed(bareLoop.own.percent(), 2) + " % + server " +
                        fixed(bareLoop.server.percent(), 2) + " %; median slice app+server " +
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
    // A failed launch and a window that cannot be aimed at both end as an empty block, and then no
    // row is added.
    const auto block = launch.ok() ? launch.aim(pointer) : std::nullopt;
    if (!block) {
        log("app: no window to knock on");
        return;
    }
    pointer.moveTo(*block);
    // Lets the start-up work end before the clocks are first read.
    sleepMs(2000);
    const long long own0 = cpuNs(launch.target()), server0 = cpuNs(server);
    const std::int64_t t0 = monotonicNs();
    // 60 s make 30 clicks, at 0, 2, up to 58 s. Their times are counted from t0, so one late click
    // does not push back those after it.
    for (int k = 0; k < seconds / 2; ++k) {
        while (monotonicNs() < t0 + std::int64_t(k) * 2'000'000'000)
            sleepMs(5);
        pointer.click();
    }
    // Waits out the time after the last click, so that knock's sound and drawing are counted like
    // the others'.
    while (monotonicNs() < t0 + std::int64_t(seconds) * 1'000'000'000)
        sleepMs(10);
    CpuPair pair;
    const std::int64_t span = monotonicNs() - t0;
    // The clocks are read while the app still runs, as its CPU clock goes away with the process.
    pair.own.add(cpuNs(launch.target()) - own0, span);
    pair.server.add(cpuNs(server) - server0, span);
    const double sum = pair.own.percent() + pair.server.percent();
    out.rows.push_back({"CPU, a knock every 2 s for " + std::to_string(seconds) + " s, app + server (%)", fixed(sum, 2),
                        "—", "—", "≤ 1.0 %", sum <= 1.0 ? "yes" : "no"});
    out.notes.push_back("Knocks every 2 s: app " + fixed(pair.own.percent(), 2) + " % + server " +
                        fixed(pair.server.percent(), 2) + " %.");
}

} // namespace klb
