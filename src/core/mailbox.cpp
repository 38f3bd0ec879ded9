#include "mailbox.h"

namespace klb {

Mailbox::Mailbox(QObject* owner)
    : QObject(owner)
{
}

void Mailbox::post(std::function<void()> call)
{
    {
        const std::lock_guard hold(m_lock);
        m_calls.push_back(std::move(call));
        // One wake-up delivers everything posted before it runs.
        if (std::exchange(m_wokenUp, true))
            return;
    }
    // By name, so that Qt makes the event itself and nothing of ours crosses in it.
    QMetaObject::invokeMethod(this, "deliver", Qt::QueuedConnection);
}

void Mailbox::deliver()
{
    std::deque<std::function<void()>> calls;
    {
        const std::lock_guard hold(m_lock);
        calls.swap(m_calls);
        m_wokenUp = false;
    }
    for (std::function<void()>& call : calls)
        call();
}

} // namespace klb
