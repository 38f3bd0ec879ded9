#include "poolqueue.h"

#include <QThreadPool>

namespace klb {

PoolQueue::PoolQueue(QThreadPool& pool)
    : m_pool(pool)
{
}

void PoolQueue::post(std::function<void()> job)
{
    {
        const std::lock_guard hold(m_lock);
        m_jobs.push_back(std::move(job));
    }
    m_pool.start([this] { runNext(); });
}

void PoolQueue::runNext()
{
    std::function<void()> job;
    {
        const std::lock_guard hold(m_lock);
        // Each start() took one job; with one thread they come out in their order.
        job = std::move(m_jobs.front());
        m_jobs.pop_front();
    }
    job();
}

} // namespace klb
