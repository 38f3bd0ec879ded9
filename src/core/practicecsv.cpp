#include "practicecsv.h"

#include "practicebook.h"
#include "practicerecord.h"

namespace klb {

namespace {

// A field as a spreadsheet reads it back: quoted where it holds a comma, a quote or a line break.
QByteArray field(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    if (!bytes.contains(',') && !bytes.contains('"') && !bytes.contains('\n') && !bytes.contains('\r'))
        return bytes;
    bytes.replace('"', "\"\"");
    return '"' + bytes + '"';
}

} // namespace

QByteArray PracticeCsv::exportOf(const PracticeBook& book, const PracticeRecord& record, const QString& practiceId)
{
    if (!practiceId.isEmpty())
        return record.tallyOf(practiceId).csv();
    QByteArray out = "date,practice,knocks\n";
    for (const Practice& practice : book.practices()) {
        const QByteArray name = field(practice.name);
        for (const auto& [day, knocks] : record.tallyOf(practice.id).days) {
            if (knocks != 0)
                out += day.toString(Qt::ISODate).toLatin1() + ',' + name + ',' + QByteArray::number(knocks) + '\n';
        }
    }
    return out;
}

// The reader of three-column files is the record's import's; until it gives their practices, every
// file is read as date,knocks.
PracticeCsv::Named PracticeCsv::namedOf(const CsvImport::Result& read)
{
    Q_UNUSED(read)
    return {};
}

// Into 功德 only while the record counts no other practice's days.
qint64 PracticeCsv::importInto(PracticeRecord& record, const std::map<QDate, qint64>& days, const QString& practiceId)
{
    return practiceId == Practice::firstId ? record.importDays(days) : -1;
}

} // namespace klb
