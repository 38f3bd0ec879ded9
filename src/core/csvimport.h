#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

#include <QStringList>

#include <map>

namespace klb {

// Reads a date,knocks file such as the export of one practice writes or a spreadsheet saves, or a
// date,practice,knocks file such as the export of all of them writes, from outside hands: every
// line is checked, and one bad line rejects the whole file.
struct CsvImport final {
    static constexpr qint64 maxBytes = qint64(10) * 1024 * 1024;
    // Far above any day a person can knock, and far from overflow summed over
    // every day since 1900: what the record may hold, the export writes and this reads back.
    static constexpr qint64 maxPerDay = qint64(1000000000000);

    struct Result {
        std::map<QDate, qint64> days; // the larger count where a day comes twice
        QString error;                // for people, naming the line; empty when read
        // Three columns: the days of each practice by name (as first spelt; names that differ only
        // in case, width or blanks are one), the names in the order they first come; days is empty.
        bool named = false;
        std::map<QString, std::map<QDate, qint64>> practices;
        QStringList names;
    };

    // Dates as yyyy-MM-dd or yyyy/M/d, fields bare or quoted, blank lines
    // skipped; the first line may be the header "date,knocks" or "日期,次数"
    // ("date,practice,knocks" or "日期,功课,次数"). Days after today, or before
    // 1900, are refused; so is a file that names more than Practice::maxCount practices.
    static Result read(const QByteArray& bytes, QDate today);
};

} // namespace klb
