#pragma once

#include <QByteArray>
#include <QDate>

#include <array>
#include <map>

namespace klb {

// Knocks per local calendar day and, summed over all days, per hour of the day.
struct RecordTally final {
    std::map<QDate, qint64> days;
    std::array<qint64, 24> hours{};

    void add(QDate day, int hour, qint64 knocks);
    void add(const RecordTally& other);
    // Takes away a part added before (a practice's from the sum); days left with none go.
    void subtract(const RecordTally& part);
    bool isEmpty() const { return days.empty(); }
    qint64 on(QDate day) const;
    qint64 total() const;

    // UTF-8: the header "date,knocks", then one line per recorded day, oldest first.
    QByteArray csv() const;
};

} // namespace klb
