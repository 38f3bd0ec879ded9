#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

#include <map>

namespace klb {

// Reads a date,knocks file such as the export writes, from outside hands:
// every line is checked, and one bad line rejects the whole file.
struct CsvImport final {
    static constexpr qint64 maxBytes = qint64(10) * 1024 * 1024;
    static constexpr qint64 maxPerDay = 1000000;

    struct Result {
        std::map<QDate, qint64> days; // the larger count where a day comes twice
        QString error;                // for people, naming the line; empty when read
    };

    // Days after today, or before 1900, are refused.
    static Result read(const QByteArray& bytes, QDate today);
};

} // namespace klb
