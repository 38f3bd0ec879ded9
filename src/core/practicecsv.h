#pragma once

#include "csvimport.h"

#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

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

    // What an import would do: the practices a three-column file names that the book lacks (in
    // the file's order), which it creates; or why it cannot be imported at all (said after 导入失败：).
    struct Plan {
        QStringList created;
        QString error;
    };
    static Plan plan(const CsvImport::Result& read, const PracticeBook& book);
    // The same for days by name (in the map's order): a name the book could not take refuses them all.
    static Plan plan(const Named& named, const PracticeBook& book);
    // Imports it: a two-column file into practiceId, a three-column one into the practices by
    // name, those missing created first. The knocks added; -1 when nothing can be imported (the
    // record not read yet, a plan with an error, an unknown practiceId), and then nothing changed.
    static qint64 import(const CsvImport::Result& read, PracticeBook& book, PracticeRecord& record,
                         const QString& practiceId);
};

} // namespace klb
