#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace klb {

// A running periodic timer; destroying it cancels it. Screens take a factory
// so tests can tick by hand.
class PeriodicTimer {
public:
    virtual ~PeriodicTimer() = default;
};

using PeriodicTimerFactory =
    std::function<std::unique_ptr<PeriodicTimer>(std::chrono::milliseconds period, std::function<void()> tick)>;

} // namespace klb
