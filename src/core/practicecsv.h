#pragma once

#include "csvimport.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <map>

namespace klb {

class PracticeBook;
class PracticeRecord;

// The practices' side of the CSV files, over the record and the reader: what the statistics screen's
// export and import need of them.
struct PracticeCsv final {
    // A three-column file's days by practice, under its names as written (trimmed).
    using Named = std::map<QString, std::map<QDate, qint64>>;

    // One practice's days as date,knocks, as the export has always written them; every practice's
    // (an empty id) as date,practice,knocks, in the book's order, each day oldest first.
    static QByteArray exportOf(const PracticeBook& book, const PracticeRecord& record, const QString& practiceId);
    // A file read as date,practice,knocks: its days by practice; empty for a date,knocks file.
    static Named namedOf(const CsvImport::Result& read);
    // Days into one practice, each day keeping the larger of its count and the given one: the knocks
    // added, -1 while the record is not read yet.
    static qint64 importInto(PracticeRecord& record, const std::map<QDate, qint64>& days, const QString& practiceId);
};

} // namespace klb
