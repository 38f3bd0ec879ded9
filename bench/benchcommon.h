#pragma once

// What the benchmark's figures share: its settings, statistics, the programs it measures, the rows of
// its table and CPU time.
#include <sys/types.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace klb {

inline const std::string Knock = "music/qorvane.mp3";
inline const std::string Mantra = "music/the_great_compassion_mantra.mp3";
inline constexpr double FrameMs = 1000.0 / 60.0;

int envInt(const char* name, int fallback);
std::string envText(const char* name);
double median(std::vector<double> v);
// Nearest rank.
double percentile(std::vector<double> v, double p);
// "—" for NAN.
std::string fixed(double v, int decimals);
void log(const std::string& text);
// A shell command's output.
std::string run(const std::string& command);
// Mutes the mantra's stream on the server (the one with the music role; the knocks' are events), so a
// recording holds only what the knocks' streams play while the app plays both as it always does.
void muteMantra();

// From the file of /usr/bin/time -v; -1 without one.
long long maxRssKb(const std::string& timeFile);
// The first onset heard in [stamp, stamp + intervalMs) for each stamp, in ms; NAN where none.
std::vector<double> latencies(const std::vector<std::int64_t>& stamps, const std::vector<std::int64_t>& heard,
                              int intervalMs);

struct Paths {
    std::string app;
    std::string floor;
    std::string storebench;
    std::string self;
    std::filesystem::path work;
};

enum class Kind { app, floor };
const char* name(Kind kind);

// A PipeWire client's environment when the server measured is PipeWire, else none.
std::optional<std::vector<std::string>> pipeWireClientEnv();
// bench/pwnative beside the driver, or empty where it was not built (no libpipewire headers).
std::string nativeProbePath(const Paths& paths);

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

// The CPU time of a whole process, every thread (also those that have ended), in ns: its CPU-time
// clock, where utime + stime would count in 10 ms ticks.
long long cpuNs(pid_t pid);
// The sound server may be several processes (PipeWire, its PulseAudio service and session manager).
using Servers = std::vector<pid_t>;
long long cpuNs(const Servers& servers);

// Percentages of one core, from CPU time over wall time, summed over every slice.
struct CpuTally {
    long long cpu = 0; // ns
    std::int64_t ns = 0;
    std::vector<double> slices;
    void add(long long t, std::int64_t span);
    double percent() const;
};

struct CpuPair {
    CpuTally own;
    CpuTally server;
};

// The CPU time of a process and of the server over some seconds from now.
void measure(pid_t pid, const Servers& server, int seconds, CpuPair& into);

} // namespace klb
