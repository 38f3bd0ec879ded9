#pragma once

#include <QtGlobal>

#include <limits>

namespace klb {

// Counts read from a file may be anything: a sum of them stops at the ends of qint64 rather than
// wrapping into a count of the opposite sign.
constexpr qint64 saturatingAdd(qint64 a, qint64 b)
{
    qint64 sum = 0;
    if (!__builtin_add_overflow(a, b, &sum))
        return sum;
    return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
}

} // namespace klb
