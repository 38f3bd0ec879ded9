/*
 * Turns raw readings into the numbers the figures print: settings from the environment, order
 * statistics, onset delays and CPU shares. For CPU time, measure() reads the clocks of a process
 * and of the server around a sleep, and the differences collect in the caller's CpuPair until
 * percent() divides the totals. A statistic without samples is NAN, which fixed() prints as a
 * dash. Nothing here keeps state between calls.
 */
#include "benchcommon.h"

#include "benchclock.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <time.h>
#include <unistd.h>

namespace klb {

int envInt(const char* name, int fallback)
{
    // An empty variable counts as unset. Text that is no number gives 0, not the fallback, so the
    // driver clamps its settings afterwards.
    const char* value = std::getenv(name);
    return value && *value ? std::atoi(value) : fallback;
}

std::string envText(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::optional<std::vector<std::string>> pipeWireClientEnv()
{
    // With unix:/tmp/b/native the directory is /tmp/b, which the client then gets as
    // XDG_RUNTIME_DIR.
    const std::string server = envText("PULSE_SERVER");
    if (envText("BENCH_SERVER_NAME") != "PipeWire" || server.rfind("unix:", 0) != 0)
        return std::nullopt;
    // PipeWire's own protocol, on the socket in the server's runtime directory.
    const std::string dir = std::filesystem::path(server.substr(5)).parent_path().string();
    return std::vector<std::string>{"XDG_RUNTIME_DIR=" + dir, "LC_ALL=C.UTF-8"};
}

std::string nativeProbePath(const Paths& paths)
{
    const std::filesystem::path probe = std::filesystem::path(paths.self).parent_path() / "pwnative";
    return std::filesystem::exists(probe) ? probe.string() : std::string();
}

double median(std::vector<double> v)
{
    if (v.empty())
        return NAN;
    // v is the function's own copy, so sorting leaves the caller's order alone. NAN must not be
    // among the values, as it breaks the ordering std::sort relies on. 1, 2, 3, 10 give 2.5.
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return NAN;
    std::sort(v.begin(), v.end());
    // For 15 values and p = 0.9, 13.5 rounds up to rank 14, index 13. The clamp keeps p = 0 on the
    // first value.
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

std::vector<double> latencies(const std::vector<std::int64_t>& stamps, const std::vector<std::int64_t>& heard,
                              int intervalMs)
{
    std::vector<double> out;
    for (std::int64_t c : stamps) {
        // heard must be ascending for the binary search. With a 500 ms interval, an onset 12 ms
        // after the stamp gives 12.0, and one at exactly 500 ms gives NAN.
        const auto it = std::lower_bound(heard.begin(), heard.end(), c);
        out.push_back(it != heard.end() && *it < c + std::int64_t(intervalMs) * 1000000 ? double(*it - c) / 1e6 : NAN);
    }
    return out;
}

void muteMantra()
{
    // The mantra's stream (the one with the music role; the knocks' are events), muted, cannot hide the
    // onsets of the knocks that follow, and the server still mixes it. (Moved to a sink of its own, PipeWire
    // puts it back on the default one.)
    std::istringstream inputs(run("pactl list sink-inputs"));
    // index holds the number from the latest "Sink Input #" heading, so a role line further down
    // belongs to that stream.
    std::string line, index;
    while (std::getline(inputs, line)) {
        if (line.rfind("Sink Input #", 0) == 0)
            index = line.substr(12);
        else if (line.find("media.role = \"music\"") != std::string::npos && !index.empty())
            run("pactl set-sink-input-mute " + index + " 1");
    }
}

long long cpuNs(pid_t pid)
{
    clockid_t clock{};
    timespec t{};
    if (::clock_getcpuclockid(pid, &clock) != 0 || ::clock_gettime(clock, &t) != 0)
        return -1;
    return static_cast<long long>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

std::string run(const std::string& command)
{
    std::string out;
    // The exit status is dropped: a command that fails just yields whatever it printed, perhaps
    // nothing.
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        ::pclose(pipe);
    }
    return out;
}

const char* name(Kind kind)
{
    return kind == Kind::app ? "app" : "floor";
}

void CpuTally::add(long long t, std::int64_t span)
{
    cpu += t;
    ns += span;
    // 45 ms of CPU in a 3 s slice is 1.5; several busy threads can exceed 100.
    slices.push_back(100.0 * double(t) / double(span));
}

double CpuTally::percent() const
{
    return ns ? 100.0 * double(cpu) / double(ns) : NAN;
}

long long cpuNs(const Servers& servers)
{
    long long sum = 0;
    for (pid_t pid : servers)
        sum += cpuNs(pid);
    return sum;
}

void measure(pid_t pid, const Servers& server, int seconds, CpuPair& into)
{
    const long long own0 = cpuNs(pid), server0 = cpuNs(server);
    const std::int64_t t0 = monotonicNs();
    sleepMs(seconds * 1000);
    const long long own1 = cpuNs(pid), server1 = cpuNs(server);
    // The span is measured, not taken from seconds, because a sleep can overrun.
    const std::int64_t span = monotonicNs() - t0;
    into.own.add(own1 - own0, span);
    into.server.add(server1 - server0, span);
}

} // namespace klb
