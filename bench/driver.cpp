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
#include "mp3decoder.h"
#include "recorder.h"
#include "subject.h"
#include "xpointer.h"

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

namespace {

const std::string Knock = "music/qorvane.mp3";
const std::string Mantra = "music/the_great_compassion_mantra.mp3";
constexpr double FrameMs = 1000.0 / 60.0;

int envInt(const char* name, int fallback)
{
    const char* value = std::getenv(name);
    return value && *value ? std::atoi(value) : fallback;
}

std::string envText(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

double median(std::vector<double> v)
{
    if (v.empty())
        return NAN;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Nearest rank.
double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return NAN;
    std::sort(v.begin(), v.end());
    const std::size_t rank = std::size_t(std::ceil(p * double(v.size())));
    return v[std::clamp<std::size_t>(rank, 1, v.size()) - 1];
}

std::string fixed(double v, int decimals)
{
    if (std::isnan(v))
        return "—";
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

void log(const std::string& text)
{
    std::fprintf(stderr, "bench: %s\n", text.c_str());
}

// utime + stime of a whole process, in clock ticks.
long long cpuTicks(pid_t pid)
{
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    const std::size_t close = stat.rfind(')');
    if (close == std::string::npos)
        return -1;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int i = 3; fields >> field; ++i) {
        if (i == 14)
            utime = std::stoll(field);
        if (i == 15) {
            stime = std::stoll(field);
            break;
        }
    }
    return utime + stime;
}

std::string run(const std::string& command)
{
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        ::pclose(pipe);
    }
    return out;
}

// ---- the programs ---------------------------------------------------------------------------------

struct Paths {
    std::string app;
    std::string floor;
    std::string storebench;
    std::string self;
    fs::path work;
};

enum class Kind { app, floor };

const char* name(Kind kind)
{
    return kind == Kind::app ? "app" : "floor";
}

// A started program with a fresh home and data directory, its window painted.
class Launch final {
public:
    Launch(const Paths& paths, Kind kind, const std::string& timeFile = {})
        : m_dir(paths.work / "runs" / std::to_string(++s_count))
    {
        fs::remove_all(m_dir);
        for (const char* sub : {"home", "data", "config", "cache", "runtime"})
            fs::create_directories(m_dir / sub);
        fs::permissions(m_dir / "runtime", fs::perms::owner_all, fs::perm_options::replace);
        const std::vector<std::string> env = {
            "PATH=" + envText("PATH"),
            "DISPLAY=" + envText("DISPLAY"),
            "PULSE_SERVER=" + envText("PULSE_SERVER"),
            "HOME=" + (m_dir / "home").string(),
            "XDG_DATA_HOME=" + (m_dir / "data").string(),
            "XDG_CONFIG_HOME=" + (m_dir / "config").string(),
            "XDG_CACHE_HOME=" + (m_dir / "cache").string(),
            "XDG_RUNTIME_DIR=" + (m_dir / "runtime").string(),
            "LC_ALL=C.UTF-8",
            "QT_QPA_PLATFORM=xcb",
            "KOULINGBAN_BENCH_FIRST_PAINT=1",
        };
        std::vector<std::string> argv;
        if (!timeFile.empty())
            argv = {"/usr/bin/time", "-v", "-o", timeFile};
        argv.push_back(kind == Kind::app ? paths.app : paths.floor);
        m_process = std::make_unique<Subject>(argv, env);
        m_target = timeFile.empty() ? m_process->pid() : m_process->child(5000);
        const auto painted =
            m_process->waitFor([](const std::string& l) { return l.rfind("bench first-paint ", 0) == 0; }, 20000);
        if (painted)
            m_firstPaintMs = double(std::stoll(painted->text.substr(18)) - m_process->spawnedAt()) / 1e6;
    }

    ~Launch()
    {
        quit();
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }

    bool ok() const { return m_target > 0 && !std::isnan(m_firstPaintMs); }
    double firstPaintMs() const { return m_firstPaintMs; }
    pid_t target() const { return m_target; }
    Subject& process() { return *m_process; }
    fs::path dir() const { return m_dir; }

    // Where to click: the woodblock on the screen.
    std::optional<XPointer::Point> aim(XPointer& pointer)
    {
        for (int i = 0; i < 200; ++i) {
            if (const unsigned long window = pointer.windowOf(m_target))
                if (const auto block = pointer.blockCentre(window))
                    return block;
            sleepMs(10);
        }
        return std::nullopt;
    }

    // SIGTERM, as a session's end would; SIGKILL if that does not end it.
    void quit()
    {
        if (m_quit)
            return;
        m_quit = true;
        if (m_target > 0 && m_target != m_process->pid())
            ::kill(m_target, SIGTERM);
        else
            m_process->signal(SIGTERM);
        if (!m_process->waitExit(5000)) {
            log(std::string("a program did not end on SIGTERM"));
            if (m_target > 0)
                ::kill(m_target, SIGKILL);
            m_process->signal(SIGKILL);
            m_process->waitExit(5000);
        }
    }

private:
    static inline int s_count = 0;
    fs::path m_dir;
    std::unique_ptr<Subject> m_process;
    pid_t m_target = -1;
    double m_firstPaintMs = NAN;
    bool m_quit = false;
};

// ---- the figures ----------------------------------------------------------------------------------

struct Row {
    std::string figure;
    std::string app;
    std::string floor;
    std::string ratio;
    std::string target;
    std::string met; // "yes", "no", or "—" for report-only
};

struct Results {
    std::vector<Row> rows;
    std::vector<std::string> notes;
};

void startup(const Paths& paths, int runs, Results& out)
{
    log("start to first painted frame");
    for (Kind kind : {Kind::app, Kind::floor})
        Launch warm(paths, kind); // the page cache holds both programs and their libraries afterwards
    std::map<Kind, std::vector<double>> ms;
    for (int i = 0; i < runs; ++i) {
        for (Kind kind : (i % 2 ? std::vector{Kind::floor, Kind::app} : std::vector{Kind::app, Kind::floor})) {
            Launch launch(paths, kind);
            if (launch.ok())
                ms[kind].push_back(launch.firstPaintMs());
            else
                log(std::string(name(kind)) + " painted no first frame");
        }
    }
    const double app = median(ms[Kind::app]), floor = median(ms[Kind::floor]);
    out.rows.push_back({"start to first painted frame (ms, median)", fixed(app, 1), fixed(floor, 1),
                        fixed(app / floor, 2), "≤ 1.20 × floor", app <= 1.20 * floor ? "yes" : "no"});
    out.notes.push_back("First paint: " + std::to_string(ms[Kind::app].size()) + " + " +
                        std::to_string(ms[Kind::floor].size()) + " runs; app p90 " +
                        fixed(percentile(ms[Kind::app], 0.9), 1) + " ms, floor p90 " +
                        fixed(percentile(ms[Kind::floor], 0.9), 1) + " ms.");
}

long long maxRssKb(const std::string& timeFile)
{
    std::ifstream file(timeFile);
    std::string line;
    const std::string key = "Maximum resident set size (kbytes): ";
    while (std::getline(file, line))
        if (const std::size_t at = line.find(key); at != std::string::npos)
            return std::stoll(line.substr(at + key.size()));
    return -1;
}

void peakRss(const Paths& paths, int runs, double pcmBytes, XPointer& pointer, Results& out)
{
    log("peak RSS over 20 knocks");
    std::map<Kind, std::vector<double>> mib;
    for (int i = 0; i < runs; ++i) {
        for (Kind kind : (i % 2 ? std::vector{Kind::floor, Kind::app} : std::vector{Kind::app, Kind::floor})) {
            const std::string timeFile = (paths.work / "time.txt").string();
            fs::remove(timeFile);
            {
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
    const double app = median(mib[Kind::app]), floor = median(mib[Kind::floor]);
    out.rows.push_back({"peak RSS, 20 knocks then SIGTERM (MiB, median)", fixed(app, 1), fixed(floor, 1),
                        fixed(app / floor, 2), "≤ 1.25 × floor", app <= 1.25 * floor ? "yes" : "no"});
    out.notes.push_back("Decoded PCM the app holds: the knock, " + fixed(pcmBytes / 1024.0, 0) +
                        " KiB, and what the server may still hold of the mantra for a stop's fade (2 s, 375 KiB).");
}

// Percentages of one core, from ticks over wall time, summed over every slice.
struct CpuTally {
    long long ticks = 0;
    std::int64_t ns = 0;
    std::vector<double> slices;
    void add(long long t, std::int64_t span)
    {
        ticks += t;
        ns += span;
        slices.push_back(100.0 * double(t) / double(::sysconf(_SC_CLK_TCK)) / (double(span) / 1e9));
    }
    double percent() const
    {
        return ns ? 100.0 * double(ticks) / double(::sysconf(_SC_CLK_TCK)) / (double(ns) / 1e9) : NAN;
    }
};

struct CpuPair {
    CpuTally own;
    CpuTally server;
};

// The sound server may be several processes (PipeWire, its PulseAudio service and session manager).
using Servers = std::vector<pid_t>;

long long cpuTicks(const Servers& servers)
{
    long long sum = 0;
    for (pid_t pid : servers)
        sum += cpuTicks(pid);
    return sum;
}

void measure(pid_t pid, const Servers& server, int seconds, CpuPair& into)
{
    const long long own0 = cpuTicks(pid), server0 = cpuTicks(server);
    const std::int64_t t0 = monotonicNs();
    sleepMs(seconds * 1000);
    const long long own1 = cpuTicks(pid), server1 = cpuTicks(server);
    const std::int64_t span = monotonicNs() - t0;
    into.own.add(own1 - own0, span);
    into.server.add(server1 - server0, span);
}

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

// Knock onsets: a frame above 0.1 after at least 20 ms at or below it.
std::vector<std::size_t> onsets(const std::vector<float>& level)
{
    constexpr std::size_t Quiet = Recorder::Rate / 50;
    std::vector<std::size_t> found;
    std::size_t quietRun = 0;
    for (std::size_t i = 0; i < level.size(); ++i) {
        if (level[i] > 0.1f) {
            if (quietRun >= Quiet)
                found.push_back(i);
            quietRun = 0;
        } else {
            ++quietRun;
        }
    }
    return found;
}

// Where knocks overlap (20/s) the level never rests 20 ms below 0.1: there a knock starts where the
// peak of a 2 ms window jumps well above the two before the last, as only a new knock makes it.
std::vector<std::size_t> risingOnsets(const std::vector<float>& level)
{
    constexpr std::size_t Window = Recorder::Rate / 500;
    std::vector<float> peak(level.size() / Window, 0.0f);
    for (std::size_t w = 0; w < peak.size(); ++w)
        peak[w] = *std::max_element(level.begin() + std::ptrdiff_t(w * Window),
                                    level.begin() + std::ptrdiff_t((w + 1) * Window));
    std::vector<std::size_t> found;
    std::size_t quietUntil = 0;
    for (std::size_t w = 3; w < peak.size(); ++w) {
        if (w < quietUntil || peak[w] <= 0.12f || peak[w] <= 1.8f * std::max(peak[w - 3], peak[w - 2]))
            continue;
        std::size_t frame = w * Window;
        while (level[frame] <= 0.1f)
            ++frame;
        found.push_back(frame);
        quietUntil = w + 12;
    }
    return found;
}

struct Burst {
    std::string label;
    int clicks;
    int intervalMs;
    std::vector<std::int64_t> at;
};

// The first onset in [click, next click) for each click; NAN where none.
std::vector<double> latencies(const std::vector<std::int64_t>& clicks, const std::vector<std::int64_t>& heard,
                              int intervalMs)
{
    std::vector<double> out;
    for (std::int64_t c : clicks) {
        const auto it = std::lower_bound(heard.begin(), heard.end(), c);
        out.push_back(it != heard.end() && *it < c + std::int64_t(intervalMs) * 1000000 ? double(*it - c) / 1e6 : NAN);
    }
    return out;
}

void moveMantraAway()
{
    // The mantra's stream (the one with the music role; the knocks' are events) on its own sink cannot
    // hide the onsets of the knocks that follow.
    std::istringstream inputs(run("pactl list sink-inputs"));
    std::string line, index;
    while (std::getline(inputs, line)) {
        if (line.rfind("Sink Input #", 0) == 0)
            index = line.substr(12);
        else if (line.find("media.role = \"music\"") != std::string::npos && !index.empty())
            run("pactl move-sink-input " + index + " mantrasink");
    }
}

void clicks(const Paths& paths, int launches, XPointer& pointer, Results& out)
{
    log("click to sound, click to first moved frame");
    std::vector<double> soundMs, fastSoundMs, frameMs;
    std::map<std::string, std::pair<int, int>> heardOf; // label -> heard, clicks
    int bobs = 0, droppedBobs = 0;
    double worstGap = 0;
    int framesPerBob = 0;
    for (int l = 0; l < launches; ++l) {
        Recorder recorder(envText("PULSE_SERVER"), "nullsink.monitor");
        if (!recorder.ok()) {
            log("cannot record: " + recorder.error());
            return;
        }
        Launch launch(paths, Kind::app);
        const auto block = launch.ok() ? launch.aim(pointer) : std::nullopt;
        if (!block) {
            log("app: no window to knock on");
            continue;
        }
        pointer.moveTo(*block);
        sleepMs(1000);
        pointer.click(); // the mantra starts
        sleepMs(1500);
        moveMantraAway();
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
            sleepMs(700);
        }
        launch.quit();
        recorder.stop();

        const std::vector<float> level = recorder.levels();
        std::vector<std::int64_t> heard, heardRising;
        for (std::size_t frame : onsets(level))
            heard.push_back(recorder.readTimeOf(frame));
        for (std::size_t frame : risingOnsets(level))
            heardRising.push_back(recorder.readTimeOf(frame));
        for (const Burst& burst : bursts) {
            const bool overlapping = burst.intervalMs < 100;
            const std::vector<double> ms = latencies(burst.at, overlapping ? heardRising : heard, burst.intervalMs);
            if (overlapping)
                for (double v : ms)
                    if (!std::isnan(v))
                        fastSoundMs.push_back(v);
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
        std::vector<std::pair<std::int64_t, double>> paints;
        for (const Subject::Line& line : lines) {
            char* end = nullptr;
            const double v = std::strtod(line.text.c_str(), &end);
            if (end != line.text.c_str() && *end == '\0')
                paints.emplace_back(line.at, v);
        }
        for (std::int64_t c : bursts[0].at) {
            auto it = std::find_if(paints.begin(), paints.end(), [c](const auto& p) { return p.first > c; });
            const auto moved = std::find_if(it, paints.end(), [](const auto& p) { return p.second != 0.0; });
            if (moved == paints.end() || moved->first > c + 250000000)
                continue;
            frameMs.push_back(double(moved->first - c) / 1e6);
            // The bob: from the first moved frame to the one at its end.
            auto last = std::find_if(moved, paints.end(), [](const auto& p) { return p.second <= -10.0; });
            if (last == paints.end())
                continue;
            ++bobs;
            double gap = 0;
            for (auto p = moved; p != last; ++p)
                gap = std::max(gap, double(std::next(p)->first - p->first) / 1e6);
            worstGap = std::max(worstGap, gap);
            framesPerBob = std::max(framesPerBob, int(std::distance(it, last)) + 1);
            if (gap > 1.5 * FrameMs)
                ++droppedBobs;
        }
    }
    const double med = median(soundMs), p90 = percentile(soundMs, 0.9);
    bool allHeard = true;
    std::string heardText;
    for (const char* label : {"10/s", "20/s", "4/s"}) {
        const auto [h, n] = heardOf[label];
        if (std::string(label) != "4/s")
            allHeard = allHeard && n > 0 && h == n;
        heardText +=
            std::string(heardText.empty() ? "" : ", ") + label + " " + std::to_string(h) + "/" + std::to_string(n);
    }
    out.rows.push_back({"click → sound (ms, median / p90)", fixed(med, 1) + " / " + fixed(p90, 1), "—", "—",
                        "≤ 6 / ≤ 8", med <= 6 && p90 <= 8 ? "yes" : "no"});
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
                        "The mantra starts at the first knock; its stream is then moved to a second null sink, so "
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

void store(const Paths& paths, int seconds, Results& out)
{
    log("store throughput (" + std::to_string(seconds) + " s)");
    const fs::path file = paths.work / "store" / "preferences.json";
    fs::create_directories(file.parent_path());
    Subject bench({paths.storebench, file.string(), std::to_string(seconds), "50"}, {"LC_ALL=C.UTF-8"});
    if (!bench.waitExit((seconds + 60) * 1000)) {
        log("storebench did not finish");
        return;
    }
    std::map<std::string, long long> v;
    for (const Subject::Line& line : bench.lines()) {
        std::istringstream fields(line.text);
        std::string key;
        long long value = 0;
        if (fields >> key >> value)
            v[key] = value;
    }
    const bool allStored = v["stored"] == v["knocks"] && v["knocks"] > 0;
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

void sizes(const Paths& paths, Results& out)
{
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
std::string table(const Results& results, const std::string& server)
{
    std::string text;
    for (const Row& r : results.rows)
        text += "| " + r.figure + " | " + server + " | " + r.app + " | " + r.floor + " | " + r.ratio + " | " +
                r.target + " | " + r.met + " |\n";
    text += "\n";
    for (const std::string& note : results.notes)
        text += "- " + server + ": " + note + "\n";
    return text;
}

// ---- the bare loop --------------------------------------------------------------------------------

int bareLoop()
{
    const Mp3Decoder::Result mantra = Mp3Decoder::decodeAsset(QString::fromStdString(Mantra));
    if (!mantra.ok())
        return 1;
    const pa_sample_spec sampleFormat{PA_SAMPLE_S16LE, Recorder::Rate, 2};
    pa_buffer_attr attributes;
    attributes.maxlength = std::uint32_t(-1);
    attributes.tlength = pa_usec_to_bytes(250000, &sampleFormat);
    attributes.prebuf = std::uint32_t(-1);
    attributes.minreq = std::uint32_t(-1);
    attributes.fragsize = std::uint32_t(-1);
    int error = 0;
    pa_simple* stream = pa_simple_new(nullptr, "bare-loop", PA_STREAM_PLAYBACK, nullptr, "mantra", &sampleFormat,
                                      nullptr, &attributes, &error);
    if (!stream) {
        std::fprintf(stderr, "bare loop: %s\n", pa_strerror(error));
        return 1;
    }
    for (;;) {
        if (pa_simple_write(stream, mantra.pcm.constData(), std::size_t(mantra.pcm.size()), &error) < 0)
            return 1;
    }
}

} // namespace

int main(int argc, char* argv[])
{
    if (argc == 2 && std::string(argv[1]) == "loop")
        return bareLoop();
    if (argc != 6) {
        std::fprintf(stderr, "usage: %s APP FLOOR STOREBENCH WORKDIR RESULTS.md | %s loop\n", argv[0], argv[0]);
        return 2;
    }
    const Paths paths{fs::absolute(argv[1]), fs::absolute(argv[2]), fs::absolute(argv[3]),
                      fs::canonical("/proc/self/exe"), fs::absolute(argv[4])};
    const std::string resultsFile = argv[5];
    const int runs = std::max(1, envInt("BENCH_RUNS", 10));
    const int cpuSeconds = std::max(1, envInt("BENCH_CPU_SECONDS", 3));
    const int storeSeconds = std::max(1, envInt("BENCH_STORE_SECONDS", 60));
    Servers server;
    {
        std::istringstream pids(envText("BENCH_SERVER_PIDS"));
        std::string pid;
        while (std::getline(pids, pid, ','))
            if (!pid.empty())
                server.push_back(pid_t(std::stoi(pid)));
    }
    const std::string serverName = envText("BENCH_SERVER_NAME").empty() ? "PulseAudio" : envText("BENCH_SERVER_NAME");
    fs::create_directories(paths.work);
    ::signal(SIGPIPE, SIG_IGN);

    XPointer pointer;
    if (!pointer.ok()) {
        log("no X display with XTest at DISPLAY=" + envText("DISPLAY"));
        return 1;
    }
    const double pcmBytes = double(Mp3Decoder::decodeAsset(QString::fromStdString(Knock)).pcm.size());

    const std::int64_t began = monotonicNs();
    std::string load = run("cut -d' ' -f1-3 /proc/loadavg");
    load.erase(load.find_last_not_of('\n') + 1);

    // BENCH_ONLY=startup,rss,cpu,clicks,store,size picks figures, for before-and-after runs of one.
    const std::string only = "," + envText("BENCH_ONLY") + ",";
    const auto wanted = [&only](const char* figure) {
        return only == ",," || only.find("," + std::string(figure) + ",") != std::string::npos;
    };
    Results results;
    if (wanted("startup"))
        startup(paths, runs, results);
    if (wanted("rss"))
        peakRss(paths, runs, pcmBytes, pointer, results);
    if (wanted("cpu"))
        cpu(paths, runs, cpuSeconds, server, pointer, results);
    if (wanted("autoknock"))
        autoKnock(paths, std::max(2, envInt("BENCH_AUTOKNOCK_SECONDS", 60)), server, pointer, results);
    if (wanted("clicks"))
        clicks(paths, std::max(1, runs / 3), pointer, results);
    if (wanted("store"))
        store(paths, storeSeconds, results);
    if (wanted("size"))
        sizes(paths, results);

    const double minutes = double(monotonicNs() - began) / 60e9;
    results.notes.push_back("Machine: " + std::to_string(::sysconf(_SC_NPROCESSORS_ONLN)) + " cores, load average " +
                            load + " at the start; Xvfb and a private " + serverName + " with null sinks; BENCH_RUNS=" +
                            std::to_string(runs) + "; measuring took " + fixed(minutes, 1) + " min.");
    const std::string text = table(results, serverName);
    std::fputs(text.c_str(), stdout);
    std::ofstream(resultsFile) << text;
    return 0;
}
