/*
 * Keeps knocks by day and, separately, by hour of the day, with sums that stop at the limits of
 * qint64 instead of wrapping. Days can hold knocks that no hour has, so the two need not add up to
 * the same total.
 */
#include "recordtally.h"

#include "saturating.h"

#include <algorithm>
#include <numeric>

namespace klb {

void RecordTally::add(QDate day, int hour, qint64 knocks)
{
    qint64& onDay = days[day];
    onDay = saturatingAdd(onDay, knocks);
    // An hour outside the array, such as -1, counts towards the day alone.
    if (hour >= 0 && hour < int(hours.size()))
        hours[std::size_t(hour)] = saturatingAdd(hours[std::size_t(hour)], knocks);
}

void RecordTally::add(const RecordTally& other)
{
    for (const auto& [day, knocks] : other.days) {
        qint64& onDay = days[day];
        onDay = saturatingAdd(onDay, knocks);
    }
    for (std::size_t h = 0; h < hours.size(); ++h)
        hours[h] = saturatingAdd(hours[h], other.hours[h]);
}

void RecordTally::subtract(const RecordTally& part)
{
    for (const auto& [day, knocks] : part.days) {
        const auto it = days.find(day);
        if (it == days.end())
            continue;
        it->second = saturatingAdd(it->second, -knocks);
        // A day used up leaves the map. The part must be another tally, since erasing from the map
        // being walked would break the loop.
        if (it->second <= 0)
            days.erase(it);
    }
    // Hours stop at zero: 3 less 5 leaves 0.
    for (std::size_t h = 0; h < hours.size(); ++h)
        hours[h] = std::max<qint64>(0, saturatingAdd(hours[h], -part.hours[h]));
}

qint64 RecordTally::on(QDate day) const
{
    // Looked up with find, as operator[] would insert the day.
    const auto it = days.find(day);
    return it == days.end() ? 0 : it->second;
}

qint64 RecordTally::total() const
{
    return std::accumulate(days.begin(), days.end(), qint64(0),
                           [](qint64 sum, const auto& entry) { return saturatingAdd(sum, entry.second); });
}

QByteArray RecordTally::csv() const
{
    QByteArray out = "date,knocks\n";
    for (const auto& [day, knocks] : days) {
        if (knocks == 0)
            continue;
        out += day.toString(Qt::ISODate).toLatin1() + ',' + QByteArray::number(knocks) + '\n';
    }
    return out;
}

} // namespace klb
