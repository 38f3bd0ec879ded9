#include "loopkeeper.h"

#include "pcmcache.h"
#include "soundfilecheck.h"

#include <chrono>
#include <condition_variable>
#include <mutex>

#include <pthread.h>
#include <sched.h>

namespace klb {

namespace {

// How long a stop waits for the thread: a cancelled decode ends within milliseconds; one that does
// not is stuck in the file system, and the app does not wait on it to quit.
constexpr auto StopWait = std::chrono::seconds(2);

} // namespace

struct LoopKeeper::Work {
    std::function<void(const QString&, const QString&)> kept;
    std::function<void(const QString&)> say;
    Keep keep;
    std::atomic<bool> cancel{false};
    std::mutex mutex;
    std::condition_variable ended;
    QStringList queue;      // under mutex
    bool running = false;   // under mutex
    bool abandoned = false; // under mutex: the keeper is gone, and what kept() reaches with it
};

LoopKeeper::LoopKeeper(QString cacheDir, std::function<void(const QString&, const QString&)> kept,
                       std::function<void(const QString&)> say, Keep keep)
    : m_dir(std::move(cacheDir))
    , m_work(std::make_shared<Work>())
{
    m_work->kept = std::move(kept);
    m_work->say = std::move(say);
    m_work->keep =
        keep ? std::move(keep)
             : [cache = PcmCache(m_dir)](const QString& name, const QByteArray& mp3, const std::atomic<bool>& cancel,
                                         QString* why) { return cache.keep(name, mp3, cancel, why); };
}

LoopKeeper::~LoopKeeper()
{
    m_work->cancel = true;
    if (!m_thread.joinable())
        return;
    // On a busy machine an idle-class thread barely runs: it is given its ordinary share to stop.
    const sched_param normal{};
    (void)pthread_setschedparam(m_thread.native_handle(), SCHED_OTHER, &normal);
    std::unique_lock lock(m_work->mutex);
    if (m_work->ended.wait_for(lock, StopWait, [this] { return !m_work->running; })) {
        lock.unlock();
        m_thread.join();
        return;
    }
    m_work->abandoned = true;
    lock.unlock();
    m_thread.detach();
    m_work->say(QStringLiteral("sound: the chant's decode does not stop (its cache folder does not answer); not "
                               "waiting for it"));
}

void LoopKeeper::keep(const QStringList& names)
{
    QStringList fresh;
    for (const QString& name : names) {
        if (!m_asked.contains(name))
            fresh.append(name);
    }
    if (fresh.isEmpty() || m_dir.isEmpty())
        return;
    m_asked += fresh;
    // One decode at a time: a running keeper takes the new ones after its own; the caller never waits.
    const std::lock_guard lock(m_work->mutex);
    m_work->queue += fresh;
    if (m_work->running)
        return;
    if (m_thread.joinable())
        m_thread.join(); // it has finished
    m_work->running = true;
    m_thread = std::thread([work = m_work] { run(work); });
}

void LoopKeeper::run(const std::shared_ptr<Work>& work)
{
    const sched_param idle{};
    (void)pthread_setschedparam(pthread_self(), SCHED_IDLE, &idle);
    for (;;) {
        QString name;
        {
            const std::lock_guard lock(work->mutex);
            if (work->queue.isEmpty() || work->cancel) {
                work->running = false;
                work->ended.notify_all();
                return;
            }
            name = work->queue.takeFirst();
        }
        QString unread;
        const QByteArray mp3 = SoundFileCheck::bytesOf(name, &unread);
        if (mp3.isEmpty())
            continue;
        QString why;
        const QString path = work->keep(name, mp3, work->cancel, &why);
        if (work->cancel)
            continue;
        if (path.isEmpty()) {
            work->say(QStringLiteral("sound: cannot keep %1 decoded (%2); decoding it as it plays").arg(name, why));
            continue;
        }
        // Under the lock: a keeper that gave up on this thread has let go of what kept() reaches.
        const std::lock_guard lock(work->mutex);
        if (!work->abandoned)
            work->kept(name, path);
    }
}

} // namespace klb
