// Measures the app against the floor, a bare Qt Widgets window, on the display and sound server that
// bench/run has started for it (DISPLAY, PULSE_SERVER, BENCH_SERVER_PIDS, BENCH_SERVER_NAME), and writes
// its rows and notes for bench/run to merge.
//
//   driver APP FLOOR STOREBENCH WORKDIR OUT           every figure, rows into OUT
//   driver loop                                         the bare PCM loop of the mantra, until killed
//
// BENCH_RUNS (10) alternating runs per figure, BENCH_CPU_SECONDS (3) per CPU slice, so 30 s of each
// CPU figure; BENCH_STORE_SECONDS (60) of knocks on the store; BENCH_ONLY to pick figures.
#include "benchclock.h"
#include "figures.h"
#include "sinkrecorder.h"
#include "sounddecoder.h"
#include "xpointer.h"

#include <QCoreApplication>

#include <pulse/error.h>
#include <pulse/simple.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace klb;
namespace fs = std::filesystem;

namespace klb {

void sizes(const Paths& paths, Results& out)
{
    // Strips a copy in the work directory and leaves the measured binary as it is. Overwriting
    // lets a work directory be used again. 3145728 bytes come out as 3.00 MiB.
    const auto stripped = [&](const std::string& binary) {
        const fs::path copy = paths.work / (fs::path(binary).filename().string() + ".stripped");
        fs::copy_file(binary, copy, fs::copy_options::overwrite_existing);
        run("strip " + copy.string());
        return double(fs::file_size(copy)) / 1048576.0;
    };
    const double app = stripped(paths.app), floor = stripped(paths.floor);
    out.rows.push_back(
        {"binary size, stripped (MiB)", fixed(app, 2), fixed(floor, 2), fixed(app / floor, 1), "report only", "—"});
}

// Rows for one server, and its notes, for bench/run to put beside the other server's.
} // namespace klb

namespace {

std::string table(const Results& results, const std::string& server)
{
    // Rows are Markdown table lines without a heading. Each names its server, so rows from two
    // servers can stand in one table.
    std::string text;
    for (const Row& r : results.rows)
        text += "| " + r.figure + " | " + server + " | " + r.app + " | " + r.floor + " | " + r.ratio + " | " +
                r.target + " | " + r.met + " |\n";
    // The blank line ends the table; without it the notes would be read as further rows.
    text += "\n";
    for (const std::string& note : results.notes)
        text += "- " + server + ": " + note + "\n";
    return text;
}

// ---- the bare loop --------------------------------------------------------------------------------

int bareLoop()
{
    // Decoded in full before the stream is opened, so the loop below does no decoding and its CPU
    // time is that of writing alone.
    const SoundDecoder::Result mantra = SoundDecoder::decodeAsset(QString::fromStdString(Mantra));
    if (!mantra.ok())
        return 1;
    // The samples go out as raw bytes, so this has to match what the decoder delivers in width,
    // channels and rate; a mismatch would change the speed or turn the sound to noise.
    const pa_sample_spec sampleFormat{PA_SAMPLE_S16LE, SinkRecorder::Rate, 2};
    pa_buffer_attr attributes;
    // The largest 32-bit value leaves a field to the server's default; just the target length is
    // chosen here.
    attributes.maxlength = std::uint32_t(-1);
    // 250 ms of 16-bit stereo at 48000 Hz would be 48000 bytes. A longer buffer means fewer
    // wake-ups, so this length bears directly on the CPU figure.
    attributes.tlength = pa_usec_to_bytes(250000, &sampleFormat);
    attributes.prebuf = std::uint32_t(-1);
    attributes.minreq = std::uint32_t(-1);
    attributes.fragsize = std::uint32_t(-1);
    int error = 0;
    // A null server name makes libpulse follow PULSE_SERVER, which cpu() sets when it starts this
    // mode.
    pa_simple* stream = pa_simple_new(nullptr, "bare-loop", PA_STREAM_PLAYBACK, nullptr, "mantra", &sampleFormat,
                                      nullptr, &attributes, &error);
    if (!stream) {
        std::fprintf(stderr, "bare loop: %s\n", pa_strerror(error));
        return 1;
    }
    for (;;) {
        // The write blocks until the server has taken the data, which paces the loop without a
        // timer. The next round follows at once, so the mantra repeats without a pause. The loop
        // ends on a failed write or a signal.
        if (pa_simple_write(stream, mantra.pcm.constData(), std::size_t(mantra.pcm.size()), &error) < 0)
            return 1;
    }
}

} // namespace

int main(int argc, char* argv[])
{
    // Handled before Qt, the X display and the settings, so the process measured as the bare loop
    // carries none of them.
    if (argc == 2 && std::string(argv[1]) == "loop")
        return bareLoop();
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s APP FLOOR STOREBENCH WORKDIR RESULTS.md | %s loop\n", argv[0], argv[0]);
        return 2;
    }
    // For the session bus of the desktop figures.
    const QCoreApplication qt(argc, argv);
    // The fields are filled by position: the work directory is the fourth argument but the last
    // member. self comes from /proc because argv[0] may be a bare name, while cpu() starts this
    // program again and nativeProbePath() looks beside it.
    const Paths paths{fs::absolute(argv[1]), fs::absolute(argv[2]), fs::absolute(argv[3]),
                      fs::canonical("/proc/self/exe"), fs::absolute(argv[4])};
    const std::string resultsFile = argv[5];
    // Zero, negative or unreadable settings become 1, so a figure that runs has at least one
    // round.
    const int runs = std::max(1, envInt("BENCH_RUNS", 10));
    const int cpuSeconds = std::max(1, envInt("BENCH_CPU_SECONDS", 3));
    const int storeSeconds = std::max(1, envInt("BENCH_STORE_SECONDS", 60));
    Servers server;
    {
        std::istringstream pids(envText("BENCH_SERVER_PIDS"));
        std::string pid;
        // Empty parts are skipped: "12,,34" gives 12 and 34. An unset variable leaves the list
        // empty, and the server's share is then 0.
        while (std::getline(pids, pid, ','))
            if (!pid.empty())
                server.push_back(pid_t(std::stoi(pid)));
    }
    // This default is a label for the table and the notes; pipeWireClientEnv() reads the variable
    // itself.
    const std::string serverName = envText("BENCH_SERVER_NAME").empty() ? "PulseAudio" : envText("BENCH_SERVER_NAME");
    fs::create_directories(paths.work);
    ::signal(SIGPIPE, SIG_IGN);

    XPointer pointer;
    // Checked before anything is measured, so a missing display ends the run at once and not after
    // minutes of figures.
    if (!pointer.ok()) {
        log("no X display with XTest at DISPLAY=" + envText("DISPLAY"));
        return 1;
    }
    // The size of the decoded knock, not of its compressed file, for peakRss().
    const double pcmBytes = double(SoundDecoder::decodeAsset(QString::fromStdString(Knock)).pcm.size());

    const std::int64_t began = monotonicNs();
    // Read before the figures run, since they raise the load themselves.
    std::string load = run("cut -d' ' -f1-3 /proc/loadavg");
    // Drops the line's end, which would otherwise break the note in two. With no output at all,
    // npos + 1 wraps to 0 and the erase does nothing.
    load.erase(load.find_last_not_of('\n') + 1);

    // BENCH_ONLY=startup,rss,cpu,autoknock,native,desktop,clicks,settings,appearance,language,sitting,practices,
    // fastautoknock,bell,store,size picks figures, for before-and-after runs of one.
    const std::string only = "," + envText("BENCH_ONLY") + ",";
    // The commas on both sides make names match whole: "fastautoknock" does not also pick
    // autoknock. An unset variable leaves ",," and picks all figures.
    const auto wanted = [&only](const char* figure) {
        return only == ",," || only.find("," + std::string(figure) + ",") != std::string::npos;
    };
    // Figures append to this in the order of the calls below, which is thus the order of the rows.
    Results results;
    if (wanted("startup"))
        startup(paths, runs, results);
    if (wanted("rss"))
        peakRss(paths, runs, pcmBytes, pointer, results);
    if (wanted("cpu"))
        cpu(paths, runs, cpuSeconds, server, pointer, results);
    // At least 2 s, because autoKnock() clicks seconds / 2 times and 1 s would give no click.
    if (wanted("autoknock"))
        autoKnock(paths, std::max(2, envInt("BENCH_AUTOKNOCK_SECONDS", 60)), server, pointer, results);
    if (wanted("native"))
        nativeKnocks(paths, results);
    if (wanted("desktop"))
        desktop(paths, runs, cpuSeconds, server, pointer, results);
    // A third of the rounds: 10 become 3, and 1 or 2 still give one.
    if (wanted("clicks"))
        clicks(paths, std::max(1, runs / 3), pointer, results);
    if (wanted("settings"))
        settingsStartup(paths, runs, results);
    if (wanted("appearance"))
        appearanceStartup(paths, runs, results);
    if (wanted("sitting"))
        sittingStartup(paths, runs, results);
    if (wanted("fastautoknock"))
        fastAutoKnock(paths, std::max(2, envInt("BENCH_AUTOKNOCK_SECONDS", 60)), server, results);
    if (wanted("language"))
        languageStartup(paths, runs, results);
    if (wanted("practices"))
        practicesStartup(paths, runs, results);
    if (wanted("bell"))
        bell(paths, std::max(1, runs / 3), pointer, results);
    if (wanted("store"))
        store(paths, storeSeconds, results);
    if (wanted("size"))
        sizes(paths, results);

    // 60e9 ns are a minute, so 90 s print as 1.5.
    const double minutes = double(monotonicNs() - began) / 60e9;
    results.notes.push_back("Machine: " + std::to_string(::sysconf(_SC_NPROCESSORS_ONLN)) + " cores, load average " +
                            load + " at the start; Xvfb and a private " + serverName + " with null sinks; BENCH_RUNS=" +
                            std::to_string(runs) + "; measuring took " + fixed(minutes, 1) + " min.");
    const std::string text = table(results, serverName);
    std::fputs(text.c_str(), stdout);
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // program returns.
    std::ofstream(resultsFile) << text;
    return 0;
}
