#pragma once
// The native PipeWire probe's two streams: the mantra round and round, and a knock active only around
// each knock. Their counters are written by the data thread and read once it has stopped.
#include "pwpcm.h"

#include <pipewire/pipewire.h>

#include <atomic>
#include <string>
#include <vector>

namespace pwbench {

// Graph sizes seen by a stream, written by the data thread only, read once it has stopped.
struct Quanta {
    static constexpr int Max = 8;
    uint64_t value[Max] = {};
    uint64_t count[Max] = {};
    void add(uint64_t v)
    {
        for (int i = 0; i < Max; ++i) {
            if (value[i] == v || count[i] == 0) {
                value[i] = v;
                ++count[i];
                return;
            }
        }
    }
    std::string text() const
    {
        std::string s;
        for (int i = 0; i < Max && count[i]; ++i)
            s += (s.empty() ? "" : ",") + std::to_string(value[i]) + "x" + std::to_string(count[i]);
        return s.empty() ? "-" : s;
    }
};

struct Stream {
    pw_stream* stream = nullptr;
    spa_hook listener{};
    spa_io_position* position = nullptr;
    const Pcm* pcm = nullptr;
    uint32_t at = 0; // next frame
    // The cycle before, to see a cycle that was skipped or late.
    uint64_t lastPosition = 0, lastDuration = 0;
    int64_t lastNsec = 0;
    std::atomic<uint64_t> cycles{0}, noBuffer{0}, skips{0}, lateCycles{0}, earlyCycles{0}, quantumChanges{0};
    std::atomic<int64_t> worstLateUs{0};
    Quanta quanta;
    // The first late and early cycles: the gap to the cycle before, and the sizes of both.
    struct Gap {
        int64_t gapUs;
        uint64_t before, now;
    } late[8] = {}, early[8] = {};
};

// What the data thread found for one knock.
struct KnockRecord {
    int64_t wantedNs = 0, handedNs = 0, doneNs = 0;
    uint64_t quantum = 0;
    int64_t delayFrames = 0; // pw_time.delay at the first buffer, in graph frames
    uint32_t timeRateDenom = 0;
    uint64_t mantraSkips = 0, mantraLate = 0, mantraNoBuffer = 0; // the mantra's counts at the knock's end
};

struct Knock : Stream {
    pw_thread_loop* loop = nullptr;
    spa_source* deactivate = nullptr;
    bool mute = false;
    bool keepActive = false;
    std::atomic<int64_t> wantedNs{0};
    bool playing = false, finished = false;
    std::vector<KnockRecord> records; // sized before the data thread starts, one per knock
    std::atomic<uint32_t> done{0};
    Stream* mantra = nullptr;
};

extern const pw_stream_events MantraEvents;
extern const pw_stream_events KnockEvents;

// Called on the loop's thread when a knock has played out, to rest its stream.
void onDeactivate(void* data, uint64_t);
bool connect(Stream& s, pw_thread_loop* loop, const pw_stream_events& events, const char* name, const char* role,
             const std::string& latency, bool inactive);
void printStream(const char* name, const Stream& s);

} // namespace pwbench
