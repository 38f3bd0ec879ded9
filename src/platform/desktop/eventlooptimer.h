#pragma once

#include "periodictimer.h"

#include <QTimer>

namespace klb {

// A periodic timer of the event loop.
class EventLoopTimer final : public PeriodicTimer {
public:
    EventLoopTimer(std::chrono::milliseconds period, std::function<void()> tick);

    // Makes timers of the event loop.
    static PeriodicTimerFactory factory();

private:
    QTimer m_timer;
};

} // namespace klb
