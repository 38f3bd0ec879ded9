#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct pa_simple;

namespace klb {

// Records a source of the sound server as parec --raw --latency-msec=5 would, 48 kHz stereo s16,
// each chunk stamped with CLOCK_MONOTONIC as its read returns.
class Recorder final {
public:
    static constexpr int Rate = 48000;

    Recorder(const std::string& server, const std::string& source);
    ~Recorder();
    Recorder(const Recorder&) = delete;
    Recorder& operator=(const Recorder&) = delete;

    bool ok() const { return m_stream != nullptr; }
    std::string error() const { return m_error; }
    void stop();

    // After stop(): the louder channel of each frame, in [0, 1].
    std::vector<float> levels() const;
    // After stop(): when the read holding the frame returned.
    std::int64_t readTimeOf(std::size_t frame) const;
    std::size_t frames() const;

private:
    void run();

    pa_simple* m_stream = nullptr;
    std::string m_error;
    std::atomic<bool> m_stopping{false};
    std::thread m_thread;
    mutable std::mutex m_mutex;
    std::vector<std::int16_t> m_pcm;
    std::vector<std::pair<std::int64_t, std::size_t>> m_reads; // stamp, frames recorded by then
};

} // namespace klb
