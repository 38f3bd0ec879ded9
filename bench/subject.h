#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace klb {

// One program under measurement, started with its own environment. Every line it prints is stamped
// on arrival by a reader thread, so the stamps do not wait for the driver. Killed when dropped.
class Subject final {
public:
    struct Line {
        std::int64_t at = 0;
        std::string text;
    };

    Subject(const std::vector<std::string>& argv, const std::vector<std::string>& env);
    ~Subject();
    Subject(const Subject&) = delete;
    Subject& operator=(const Subject&) = delete;

    pid_t pid() const { return m_pid; }
    // CLOCK_MONOTONIC just before the fork.
    std::int64_t spawnedAt() const { return m_spawnedAt; }

    std::vector<Line> lines() const;
    // The first line at or after index from that matches, waiting up to timeoutMs for it.
    std::optional<Line> waitFor(const std::function<bool(const std::string&)>& match, int timeoutMs,
                                std::size_t from = 0);

    // The process under a wrapper such as /usr/bin/time: its only child, once it has one.
    pid_t child(int timeoutMs) const;

    void signal(int number) const;
    // True once the process has ended, within timeoutMs.
    bool waitExit(int timeoutMs);

private:
    void read(int fd);

    pid_t m_pid = -1;
    bool m_reaped = false;
    std::int64_t m_spawnedAt = 0;
    std::thread m_reader;
    mutable std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::vector<Line> m_lines;
};

} // namespace klb
