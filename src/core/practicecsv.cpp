/*
 * Writes practices' days out as CSV and takes parsed CSV data back into the record. A three-column
 * file knows practices by name while the record keeps days by id, so the book stands between the
 * two: an import plans which names are missing, creates them, and then looks each name up to get
 * its id. Both plan overloads end in planFor, and import makes the same plan again itself, so a
 * refused name stops it ahead of any change to book or record.
 */
#include "practicecsv.h"

#include "messages.h"
#include "practicebook.h"
#include "practicerecord.h"
#include "saturating.h"

#include <QSet>

namespace klb {

namespace {

// A field as a spreadsheet reads it back: quoted where it holds a comma, a quote or a line break.
QByteArray field(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    if (!bytes.contains(',') && !bytes.contains('"') && !bytes.contains('\n') && !bytes.contains('\r'))
        return bytes;
    // Inner quotes are doubled before the outer pair goes on: a"b becomes "a""b".
    bytes.replace('"', "\"\"");
    return '"' + bytes + '"';
}

// The names the book lacks, each made once however it is spelt; checked whole before anything changes.
PracticeCsv::Plan planFor(const QStringList& names, const PracticeBook& book)
{
    PracticeCsv::Plan plan;
    QSet<QString> seen;
    for (const QString& name : names) {
        const PracticeNameProblem problem = book.checkName(name);
        // Already in the book, so there is nothing to create; any other problem refuses the whole
        // file.
        if (problem == PracticeNameProblem::duplicate)
            continue;
        if (problem != PracticeNameProblem::none)
            return {{}, Messages::text(Message::practiceNameUnusable).arg(name)};
        // checkName knows only the book, so repeats within the file are caught here: of Abc and
        // abc, the first spelling is created.
        if (!seen.contains(PracticeBook::comparable(name)))
            plan.created << name;
        seen.insert(PracticeBook::comparable(name));
    }
    if (book.count() + plan.created.size() > Practice::maxCount)
        return {{}, Messages::text(Message::practicesAtMost).arg(Practice::maxCount)};
    return plan;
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

PracticeCsv::Named PracticeCsv::namedOf(const CsvImport::Result& read)
{
    return read.named && read.error.isEmpty() ? read.practices : Named();
}

qint64 PracticeCsv::importInto(PracticeRecord& record, const std::map<QDate, qint64>& days, const QString& practiceId)
{
    return record.importDays(days, practiceId);
}

PracticeCsv::Plan PracticeCsv::plan(const CsvImport::Result& read, const PracticeBook& book)
{
    if (!read.error.isEmpty())
        return {{}, read.error};
    return planFor(read.names, book);
}

PracticeCsv::Plan PracticeCsv::plan(const Named& named, const PracticeBook& book)
{
    QStringList names;
    for (const auto& [name, days] : named)
        names << name;
    return planFor(names, book);
}

qint64 PracticeCsv::import(const CsvImport::Result& read, PracticeBook& book, PracticeRecord& record,
                           const QString& practiceId)
{
    if (!record.isLoaded() || !read.error.isEmpty())
        return -1;
    if (!read.named)
        return book.find(practiceId) ? importInto(record, read.days, practiceId) : -1;
    const Plan planned = plan(read, book);
    if (!planned.error.isEmpty())
        return -1;
    for (const QString& name : planned.created) {
        if (book.add(name) != PracticeNameProblem::none)
            return -1;
    }
    qint64 added = 0;
    for (const auto& [name, days] : read.practices) {
        // Two spellings of one name reach the same practice. A day keeps the larger count, not the
        // sum: 5 and then 8 on an empty day add 5, then 3.
        const Practice* practice = book.findByName(name);
        const qint64 more = practice ? importInto(record, days, practice->id) : -1;
        if (more > 0)
            added = saturatingAdd(added, more);
    }
    return added;
}

} // namespace klb
