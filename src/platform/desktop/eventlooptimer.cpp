/*
 * Runs a callback at a fixed period on a QTimer, from construction until destruction.
 */
#include "eventlooptimer.h"

namespace klb {

EventLoopTimer::EventLoopTimer(std::chrono::milliseconds period, std::function<void()> tick)
{
    // Qt's default, a coarse timer, may be off by 5% of the period.
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, &m_timer, std::move(tick));
    m_timer.start(period);
}

PeriodicTimerFactory EventLoopTimer::factory()
{
    return [](std::chrono::milliseconds period, std::function<void()> tick) -> std::unique_ptr<PeriodicTimer> {
        return std::make_unique<EventLoopTimer>(period, std::move(tick));
    };
}

} // namespace klb
