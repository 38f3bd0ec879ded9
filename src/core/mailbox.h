#pragma once

#include <QObject>

#include <deque>
#include <functional>
#include <mutex>

namespace klb {

// Calls from other threads, run on the thread of the object it belongs to in the order they were posted;
// what a queued call does. Debian's Qt is not built for ThreadSanitizer, which cannot see the lock in Qt's
// own queue and takes what a queued call carries for a race: here the calls pass through a lock it sees, and
// Qt carries only an empty wake-up. Whoever posts must stop before the owner is destroyed, as with a queued
// call to it.
class Mailbox final : public QObject {
    Q_OBJECT

public:
    explicit Mailbox(QObject* owner);

    // From any thread.
    void post(std::function<void()> call);

private:
    Q_INVOKABLE void deliver();

    std::mutex m_lock;
    std::deque<std::function<void()>> m_calls;
    bool m_wokenUp = false;
};

} // namespace klb
