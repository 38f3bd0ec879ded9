/*
 * Runs posted jobs on libpulse's loop thread, woken through an eventfd. post() queues a job and
 * writes to the descriptor; the loop then calls wake(), which takes the whole queue and runs it in
 * order. LoopTimer keeps one time event of the same loop and reuses it from start to start.
 */
#include "audiothread.h"

#include <pulse/thread-mainloop.h>
#include <pulse/timeval.h>

#include <algorithm>
#include <cstdint>

#include <sys/eventfd.h>
#include <unistd.h>

namespace klb {

AudioThread::AudioThread()
{
    m_wakeFd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    m_loop = pa_threaded_mainloop_new();
    if (!m_loop || m_wakeFd < 0)
        return;
    pa_threaded_mainloop_set_name(m_loop, "klb-audio");
    m_api = pa_threaded_mainloop_get_api(m_loop);
    m_wakeEvent = m_api->io_new(m_api, m_wakeFd, PA_IO_EVENT_INPUT, &AudioThread::wake, this);
    m_running = pa_threaded_mainloop_start(m_loop) == 0;
}

AudioThread::~AudioThread()
{
    stop();
    if (m_wakeEvent)
        m_api->io_free(m_wakeEvent);
    if (m_loop)
        pa_threaded_mainloop_free(m_loop);
    if (m_wakeFd >= 0)
        ::close(m_wakeFd);
}

void AudioThread::stop()
{
    if (!m_running)
        return;
    m_running = false;
    // Waits for the thread to end, so the mutex is taken only afterwards: a wake() still running
    // may need it.
    pa_threaded_mainloop_stop(m_loop);
    const std::lock_guard lock(m_mutex);
    m_pending -= int(m_jobs.size());
    m_jobs.clear();
}

void AudioThread::post(std::function<void()> job)
{
    {
        const std::lock_guard lock(m_mutex);
        if (!m_running)
            return;
        m_jobs.push_back(std::move(job));
        ++m_pending;
    }
    // Writes add up in the eventfd: three posts before a wake-up are read as 3 and run as one
    // batch.
    const std::uint64_t one = 1;
    (void)!::write(m_wakeFd, &one, sizeof one);
}

void AudioThread::wake(pa_mainloop_api*, pa_io_event*, int fd, pa_io_event_flags_t, void* self)
{
    auto* thread = static_cast<AudioThread*>(self);
    std::uint64_t count = 0;
    (void)!::read(fd, &count, sizeof count);
    std::vector<std::function<void()>> jobs;
    {
        const std::lock_guard lock(thread->m_mutex);
        // Swapped out so that jobs run without the mutex; one that posts again adds to a later
        // batch.
        jobs.swap(thread->m_jobs);
    }
    ++thread->m_batch;
    for (std::function<void()>& job : jobs) {
        job();
        --thread->m_pending;
    }
}

LoopTimer::LoopTimer(pa_mainloop_api* api, std::function<void()> fire)
    : m_api(api)
    , m_fire(std::move(fire))
{
}

LoopTimer::~LoopTimer()
{
    if (m_event)
        m_api->time_free(m_event);
}

void LoopTimer::start(long long delayUs)
{
    timeval at{};
    pa_gettimeofday(&at);
    // A negative delay would turn huge as an unsigned pa_usec_t, so it becomes 0.
    pa_timeval_add(&at, pa_usec_t(std::max(0LL, delayUs)));
    if (m_event)
        m_api->time_restart(m_event, &at);
    else
        m_event = m_api->time_new(m_api, &at, &LoopTimer::fired, this);
    m_active = true;
}

void LoopTimer::stop()
{
    if (m_event && m_active)
        m_api->time_restart(m_event, nullptr);
    m_active = false;
}

void LoopTimer::fired(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* self)
{
    auto* timer = static_cast<LoopTimer*>(self);
    // Stopped first, so that m_fire may start the timer again.
    timer->stop();
    timer->m_fire();
}

} // namespace klb
