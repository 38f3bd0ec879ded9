#pragma once

#include <QtGlobal>

namespace klb {

// Rounds of a fixed number of knocks, counted on one day's knocks: the first
// knock of a day opens round 1, and the knock that fills a round leaves it
// showing full until the next one opens the round after it.
class Rounds final {
public:
    struct Position {
        qint64 round = 1;
        qint64 inRound = 0;
    };

    // size > 0.
    static Position at(qint64 knocksToday, int size);
    // The knock that brought the day to knocksToday filled a round.
    static bool completed(qint64 knocksToday, int size) { return completed(knocksToday - 1, knocksToday, size); }
    // One of the knocks that took the day from before to after filled a round.
    static bool completed(qint64 before, qint64 after, int size)
    {
        return size > 0 && before >= 0 && after > before && after / size > before / size;
    }
};

} // namespace klb
