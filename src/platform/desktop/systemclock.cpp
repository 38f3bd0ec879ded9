#include "systemclock.h"

#include <ctime>

namespace klb {

QDateTime SystemClock::now() const
{
    // Re-reads TZ and /etc/localtime, so a change of time zone takes effect
    // on the next knock.
    ::tzset();
    return QDateTime::currentDateTime();
}

} // namespace klb
