// libFuzzer target: a CSV file to import, as anyone may hand one over, of one practice (two
// columns) or of several by name (three).
#include "csvimport.h"
#include "practicebook.h"
#include "practicecsv.h"
#include "practicerecord.h"
#include "recordtally.h"

#include <cstddef>
#include <cstdint>

namespace {

// Just enough of a record for the export: each practice's tally.
class TallyRecord final : public klb::PracticeRecord {
public:
    std::map<QString, klb::RecordTally> tallies;
    klb::RecordTally sum;

    using PracticeRecord::addKnock;
    using PracticeRecord::importDays;
    void addKnock(const QString&) override {}
    const klb::RecordTally& tally() const override { return sum; }
    const klb::RecordTally& tallyOf(const QString& id) const override
    {
        static const klb::RecordTally none;
        const auto it = tallies.find(id);
        return it == tallies.end() ? none : it->second;
    }
    QDate today() const override { return QDate(2026, 12, 17); }
    int currentHour() const override { return 9; }
    bool isLoaded() const override { return true; }
    klb::StoreHealth health() const override { return klb::StoreHealth::ok; }
    klb::ErrorKind problem() const override { return klb::ErrorKind::none; }
    QString filePath() const override { return {}; }
    qint64 importDays(const std::map<QDate, qint64>&, const QString&) override { return 0; }
    void clear() override {}
    void setAsideAndStartNew() override {}
};

void checkDays(const std::map<QDate, qint64>& days, QDate today)
{
    for (const auto& [day, knocks] : days) {
        if (!day.isValid() || day > today || day.year() < 1900 || knocks < 0 || knocks > klb::CsvImport::maxPerDay)
            __builtin_trap();
    }
}

std::map<QDate, qint64> withKnocks(const std::map<QDate, qint64>& days)
{
    std::map<QDate, qint64> counted;
    for (const auto& [day, knocks] : days) {
        if (knocks > 0)
            counted[day] = knocks;
    }
    return counted;
}

// Every name a practice may have, each once; what was read, the export of all writes and the
// import reads back as it was.
void checkNamed(const klb::CsvImport::Result& result, QDate today)
{
    if (!result.days.empty() || result.names.size() != qsizetype(result.practices.size()) ||
        result.names.size() > klb::Practice::maxCount)
        __builtin_trap();
    klb::PracticeBook book;
    TallyRecord record;
    for (const QString& name : result.names) {
        const auto it = result.practices.find(name);
        if (it == result.practices.end())
            __builtin_trap();
        checkDays(it->second, today);
        QString id;
        // 功德 is in the book already; a hundred new ones beside it are more than a book holds
        // (the import's plan refuses them).
        const klb::PracticeNameProblem problem =
            book.findByName(name) ? klb::PracticeNameProblem::none : book.add(name, &id);
        if (problem == klb::PracticeNameProblem::tooMany)
            return;
        if (problem != klb::PracticeNameProblem::none)
            __builtin_trap();
        if (id.isEmpty())
            id = book.findByName(name)->id;
        for (const auto& [day, knocks] : it->second)
            record.tallies[id].add(day, -1, knocks);
    }
    const klb::CsvImport::Result again =
        klb::CsvImport::read(klb::PracticeCsv::exportOf(book, record, QString()), today);
    if (!again.error.isEmpty() || !again.named)
        __builtin_trap();
    for (const QString& name : result.names) {
        const std::map<QDate, qint64> counted = withKnocks(result.practices.at(name));
        const auto it = again.practices.find(book.findByName(name)->name);
        if (counted.empty() ? it != again.practices.end() : (it == again.practices.end() || it->second != counted))
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const QDate today(2026, 12, 17);
    const klb::CsvImport::Result result = klb::CsvImport::read(input, today);
    // Either days in range or a reason, never both, never neither for a bad file.
    if (!result.error.isEmpty() && (!result.days.empty() || !result.practices.empty()))
        __builtin_trap();
    if (result.error.isEmpty() && result.named) {
        checkNamed(result, today);
        return 0;
    }
    checkDays(result.days, today);
    klb::RecordTally tally;
    for (const auto& [day, knocks] : result.days)
        tally.add(day, -1, knocks);
    // Whatever was read, the export writes and the import reads back as it was
    // (a day of no knocks is not written).
    if (result.error.isEmpty()) {
        const klb::CsvImport::Result again = klb::CsvImport::read(tally.csv(), today);
        if (!again.error.isEmpty() || again.days != withKnocks(result.days))
            __builtin_trap();
    }
    return 0;
}
