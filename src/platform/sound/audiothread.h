#pragma once

#include <pulse/mainloop-api.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <vector>

struct pa_threaded_mainloop;

namespace klb {

// The audio thread: libpulse's threaded main loop, and a way in for other threads that never waits
// for it. Everything that touches the sound server runs here.
class AudioThread final {
public:
    AudioThread();
    // Stops the thread; jobs not yet run are dropped.
    ~AudioThread();
    AudioThread(const AudioThread&) = delete;
    AudioThread& operator=(const AudioThread&) = delete;

    bool ok() const { return m_loop != nullptr; }
    pa_mainloop_api* api() const { return m_api; }
    pa_threaded_mainloop* loop() const { return m_loop; }

    // From any thread: runs job on the audio thread soon. Costs a lock held for a push and one write().
    void post(std::function<void()> job);
    // Jobs posted and not yet finished.
    int pending() const { return m_pending.load(); }
    // Counts the wake-ups that run jobs: jobs run under one number reached the thread together. On the
    // audio thread only.
    std::uint64_t batch() const { return m_batch; }

    // Ends the thread now, with nothing running on it any more; then its objects may be torn down
    // from the calling thread.
    void stop();

private:
    static void wake(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t, void* self);

    pa_threaded_mainloop* m_loop = nullptr;
    pa_mainloop_api* m_api = nullptr;
    int m_wakeFd = -1;
    pa_io_event* m_wakeEvent = nullptr;
    std::mutex m_mutex;
    std::vector<std::function<void()>> m_jobs;
    std::atomic<int> m_pending{0};
    std::uint64_t m_batch = 0; // on the audio thread
    bool m_running = false;
};

// A one-shot timer on the audio thread's loop. Only used on that thread.
class LoopTimer final {
public:
    LoopTimer(pa_mainloop_api* api, std::function<void()> fire);
    ~LoopTimer();
    LoopTimer(const LoopTimer&) = delete;
    LoopTimer& operator=(const LoopTimer&) = delete;

    void start(long long delayUs);
    void stop();
    bool active() const { return m_active; }

private:
    static void fired(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self);

    pa_mainloop_api* m_api;
    pa_time_event* m_event = nullptr;
    std::function<void()> m_fire;
    bool m_active = false;
};

} // namespace klb
