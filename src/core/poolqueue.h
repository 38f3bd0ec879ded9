#pragma once

#include <deque>
#include <functional>
#include <mutex>

class QThreadPool;

namespace klb {

// Jobs for a thread pool, run in the order they were given when the pool has one thread. Each job waits here
// under a lock ThreadSanitizer sees, and the pool is handed only a pointer to this queue: Debian's Qt is not
// built for it, and a job's captures handed to the pool itself read to it as a race. The pool must be done
// (waitForDone) before the queue is destroyed.
class PoolQueue final {
public:
    explicit PoolQueue(QThreadPool& pool);

    // From the thread that owns the queue.
    void post(std::function<void()> job);

private:
    void runNext();

    QThreadPool& m_pool;
    std::mutex m_lock;
    std::deque<std::function<void()>> m_jobs;
};

} // namespace klb
