/*
 * Backs the timer interface with a precise QTimer that starts in the constructor and stops when
 * the returned object is destroyed.
 */
#include "periodictimer.h"

#include <QTimer>

namespace klb {

namespace {
class QtPeriodicTimer final : public PeriodicTimer {
public:
    QtPeriodicTimer(std::chrono::milliseconds period, std::function<void()> tick)
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        // The timer is its own context object, so the connection ends with it.
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, std::move(tick));
        m_timer.start(period);
    }

private:
    QTimer m_timer;
};
} // namespace

PeriodicTimerFactory systemTimers()
{
    return [](std::chrono::milliseconds period, std::function<void()> tick) -> std::unique_ptr<PeriodicTimer> {
        return std::make_unique<QtPeriodicTimer>(period, std::move(tick));
    };
}

} // namespace klb
