#pragma once

#include "clock.h"

namespace klb {

// The system's clock and time zone, read afresh on every call.
class SystemClock final : public Clock {
public:
    QDateTime now() const override;
};

} // namespace klb
