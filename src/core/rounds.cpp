#include "rounds.h"

namespace klb {

Rounds::Position Rounds::at(qint64 knocksToday, int size)
{
    if (size <= 0 || knocksToday <= 0)
        return {};
    // A full round stays on screen as full rather than as the next one at 0.
    const qint64 done = (knocksToday - 1) / size;
    return {done + 1, knocksToday - done * size};
}

} // namespace klb
