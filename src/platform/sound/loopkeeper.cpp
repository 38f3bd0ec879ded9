#include "loopkeeper.h"

#include "mp3decoder.h"
#include "pcmcache.h"

#include <pthread.h>
#include <sched.h>

namespace klb {

LoopKeeper::LoopKeeper(QString cacheDir, std::function<void(const QString&, const QString&)> kept,
                       std::function<void(const QString&)> say)
    : m_dir(std::move(cacheDir))
    , m_kept(std::move(kept))
    , m_say(std::move(say))
{
}

LoopKeeper::~LoopKeeper()
{
    m_cancel = true;
    if (!m_thread.joinable())
        return;
    // On a busy machine an idle-class thread barely runs: it is given its ordinary share to stop.
    const sched_param normal{};
    (void)pthread_setschedparam(m_thread.native_handle(), SCHED_OTHER, &normal);
    m_thread.join();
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
    const std::lock_guard lock(m_mutex);
    m_queue += fresh;
    if (m_running)
        return;
    if (m_thread.joinable())
        m_thread.join(); // it has finished
    m_running = true;
    m_thread = std::thread([this] { run(); });
}

void LoopKeeper::run()
{
    const sched_param idle{};
    (void)pthread_setschedparam(pthread_self(), SCHED_IDLE, &idle);
    const PcmCache cache(m_dir);
    for (;;) {
        QString name;
        {
            const std::lock_guard lock(m_mutex);
            if (m_queue.isEmpty() || m_cancel) {
                m_running = false;
                return;
            }
            name = m_queue.takeFirst();
        }
        const QByteArray mp3 = Mp3Decoder::asset(name);
        if (mp3.isEmpty())
            continue;
        QString why;
        const QString path = cache.keep(name, mp3, m_cancel, &why);
        if (m_cancel)
            continue;
        if (path.isEmpty()) {
            m_say(QStringLiteral("sound: cannot keep %1 decoded (%2); decoding it as it plays").arg(name, why));
            continue;
        }
        m_kept(name, path);
    }
}

} // namespace klb
