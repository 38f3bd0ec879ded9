#pragma once

#include <QDateTime>

namespace klb {

// The wall clock in local time. The record asks it for the calendar day and
// hour of each knock; tests set it by hand.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
};

} // namespace klb
