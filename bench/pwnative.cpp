// What a native PipeWire client costs: the mantra looping in one pw_stream and, in knocks mode, the
// knock in a second stream that is active only around each knock. Measured from outside (CPU) and
// from inside (how long after a knock is wanted its first buffer is handed to PipeWire).
//
//   pwnative loop [--latency N/RATE] [--rate HZ] [--seconds S]
//   pwnative knocks --every MS [--latency N/RATE] [--knock-latency N/RATE] [--warm-ms W] [--rate HZ]
//                   [--seconds S] [--mute-knock]
//   pwnative wav IN.mp3 OUT.wav [--rate HZ]
//
// --rate resamples the decoded sound before playing: a stream at another rate than the graph's
// has PipeWire resample it, in the client.
// --warm-ms W activates the knock stream W ms ahead of each knock; -1 keeps it active throughout.
// Warming matters when the knock asks for a smaller latency than the mantra: the graph's quantum
// shrinks only at the end of a mantra-sized cycle, and its first small cycle lasts a big one.
// --mute-knock plays the knock as silence (same stream activity), so that a recording of the sink
// holds nothing but the mantra. Ends on SIGINT or SIGTERM and prints a summary on stdout.
#include "pwpcm.h"
#include "pwstreams.h"

#include <pipewire/pipewire.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>
#include <vector>

using namespace pwbench;

namespace {

constexpr const char* MantraPath = KLB_ASSETS "/music/the_great_compassion_mantra.mp3";
constexpr const char* KnockPath = KLB_ASSETS "/music/qorvane.mp3";

struct Options {
    std::string mode;
    std::string latency, knockLatency = "256/48000";
    int everyMs = 2000;
    int warmMs = 0;
    uint32_t rate = 0;
    double seconds = 0;
    bool muteKnock = false;
    std::vector<std::string> files;
};

[[noreturn]] void usage()
{
    std::fprintf(stderr, "usage: pwnative loop [--latency N/RATE] [--rate HZ] [--seconds S]\n"
                         "       pwnative knocks --every MS [--latency N/RATE] [--knock-latency N/RATE]"
                         " [--warm-ms W] [--rate HZ] [--seconds S] [--mute-knock]\n"
                         "       pwnative wav IN.mp3 OUT.wav [--rate HZ]\n");
    std::exit(2);
}

Options parse(int argc, char** argv)
{
    Options o;
    if (argc < 2)
        usage();
    o.mode = argv[1];
    for (int i = 2; i < argc; ++i) {
        const std::string_view a = argv[i];
        auto value = [&]() -> const char* {
            if (i + 1 >= argc)
                usage();
            return argv[++i];
        };
        if (a == "--latency")
            o.latency = value();
        else if (a == "--knock-latency")
            o.knockLatency = value();
        else if (a == "--every")
            o.everyMs = std::atoi(value());
        else if (a == "--warm-ms")
            o.warmMs = std::atoi(value());
        else if (a == "--rate")
            o.rate = uint32_t(std::atoi(value()));
        else if (a == "--seconds")
            o.seconds = std::atof(value());
        else if (a == "--mute-knock")
            o.muteKnock = true;
        else if (!a.starts_with("--"))
            o.files.emplace_back(a);
        else
            usage();
    }
    if ((o.mode == "wav" && o.files.size() != 2) || (o.mode != "wav" && !o.files.empty()) ||
        (o.mode != "wav" && o.mode != "loop" && o.mode != "knocks") || o.everyMs <= 0)
        usage();
    return o;
}

sigset_t stopSignals()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    return set;
}

// Waits until the monotonic time `until`, or a stop signal: false once stopped.
bool waitUntil(int64_t until, const sigset_t& signals)
{
    for (;;) {
        const int64_t left = until - nowNs();
        if (left <= 0)
            return true;
        const timespec t{time_t(left / 1000000000), long(left % 1000000000)};
        const int r = sigtimedwait(&signals, nullptr, &t);
        if (r > 0)
            return false;
        if (r < 0 && errno != EAGAIN && errno != EINTR)
            return false;
    }
}

} // namespace

int main(int argc, char** argv)
{
    const Options o = parse(argc, argv);
    Pcm mantra, knock;
    if (o.mode == "wav") {
        Pcm in;
        if (!decode(o.files[0].c_str(), in))
            return 1;
        const Pcm out = resample(in, o.rate ? o.rate : in.rate);
        std::printf("%s: %u Hz, %d channel(s), %u frames (%.3f s); written at %u Hz\n", o.files[0].c_str(), in.rate,
                    in.sourceChannels, in.frames(), double(in.frames()) / in.rate, out.rate);
        return writeWav(o.files[1].c_str(), out) ? 0 : 1;
    }
    if (!decode(MantraPath, mantra) || (o.mode == "knocks" && !decode(KnockPath, knock)))
        return 1;
    std::printf("mantra: %u Hz, %d channel(s), %.3f s\n", mantra.rate, mantra.sourceChannels,
                double(mantra.frames()) / mantra.rate);
    if (knock.rate)
        std::printf("knock: %u Hz, %d channel(s), %.3f s\n", knock.rate, knock.sourceChannels,
                    double(knock.frames()) / knock.rate);
    if (o.rate) {
        mantra = resample(mantra, o.rate);
        if (knock.rate)
            knock = resample(knock, o.rate);
    }

    // The signals are taken by sigtimedwait in this thread; the loop's threads inherit the mask.
    const sigset_t signals = stopSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    pw_init(&argc, &argv);
    pw_thread_loop* loop = pw_thread_loop_new("pwnative", nullptr);
    Stream music;
    music.pcm = &mantra;
    Knock k;
    k.pcm = &knock;
    k.loop = loop;
    k.mute = o.muteKnock;
    k.keepActive = o.warmMs < 0;
    k.mantra = &music;
    const bool knocks = o.mode == "knocks";
    const int64_t start = nowNs();
    const int64_t end = o.seconds > 0 ? start + int64_t(o.seconds * 1e9) : INT64_MAX;
    if (knocks)
        k.records.resize(size_t(std::min<double>(1e6, (o.seconds > 0 ? o.seconds : 86400) * 1000 / o.everyMs + 2)));

    pw_thread_loop_lock(loop);
    bool ok = pw_thread_loop_start(loop) == 0 &&
              connect(music, loop, MantraEvents, "pwnative-mantra", "Music", o.latency, false);
    if (ok && knocks) {
        k.deactivate = pw_loop_add_event(pw_thread_loop_get_loop(loop), onDeactivate, &k);
        ok = connect(k, loop, KnockEvents, "pwnative-knock", "Event", o.knockLatency, !k.keepActive);
    }
    pw_thread_loop_unlock(loop);

    bool running = ok;
    uint32_t printed = 0;
    std::vector<double> delays;
    auto report = [&] {
        for (; printed < k.done.load(std::memory_order_acquire); ++printed) {
            const KnockRecord& r = k.records[printed];
            const double delay = double(r.handedNs - r.wantedNs) / 1e6;
            delays.push_back(delay);
            std::printf("knock %u: wanted->handed %.3f ms, quantum %llu, stream delay %lld/%u, active for %.1f ms "
                        "after wanted, mantra skipped %llu late %llu no-buffer %llu (totals)\n",
                        printed + 1, delay, (unsigned long long)r.quantum, (long long)r.delayFrames, r.timeRateDenom,
                        double(r.doneNs - r.wantedNs) / 1e6, (unsigned long long)r.mantraSkips,
                        (unsigned long long)r.mantraLate, (unsigned long long)r.mantraNoBuffer);
        }
        std::fflush(stdout);
    };
    if (running && knocks) {
        // The first knock once the mantra has settled; then one every `every` ms on a fixed grid.
        int64_t wanted = start + 1000000000;
        const int64_t warm = int64_t(std::max(0, o.warmMs)) * 1000000;
        for (uint32_t i = 0; running && i < k.records.size() && wanted < end; ++i, wanted += o.everyMs * 1000000ll) {
            if (!k.keepActive && warm > 0) {
                running = waitUntil(wanted - warm, signals);
                if (!running)
                    break;
                pw_thread_loop_lock(loop);
                pw_stream_set_active(k.stream, true);
                pw_thread_loop_unlock(loop);
            }
            running = waitUntil(wanted, signals);
            if (!running)
                break;
            if (k.done.load(std::memory_order_acquire) != i) {
                std::printf("knock %u: the one before has not finished; skipped\n", i + 1);
                continue;
            }
            if (!k.keepActive && warm == 0) {
                pw_thread_loop_lock(loop);
                k.wantedNs.store(nowNs(), std::memory_order_release);
                pw_stream_set_active(k.stream, true);
                pw_thread_loop_unlock(loop);
            } else {
                k.wantedNs.store(nowNs(), std::memory_order_release);
            }
            report();
        }
    }
    if (running)
        waitUntil(end, signals);

    pw_thread_loop_lock(loop);
    if (k.stream)
        pw_stream_destroy(k.stream);
    if (music.stream)
        pw_stream_destroy(music.stream);
    pw_thread_loop_unlock(loop);
    pw_thread_loop_stop(loop);
    if (k.deactivate)
        pw_loop_destroy_source(pw_thread_loop_get_loop(loop), k.deactivate);
    pw_thread_loop_destroy(loop);
    report();
    printStream("mantra", music);
    if (knocks) {
        printStream("knock", k);
        std::sort(delays.begin(), delays.end());
        if (!delays.empty())
            std::printf("knocks: %zu, wanted->handed ms: min %.3f median %.3f max %.3f\n", delays.size(),
                        delays.front(), delays[delays.size() / 2], delays.back());
    }
    pw_deinit();
    return ok ? 0 : 1;
}
