// libFuzzer target: a CSV file to import, as anyone may hand one over.
#include "csvimport.h"
#include "recordtally.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    const QDate today(2026, 12, 17);
    const klb::CsvImport::Result result = klb::CsvImport::read(input, today);
    // Either days in range or a reason, never both, never neither for a bad file.
    if (!result.error.isEmpty() && !result.days.empty())
        __builtin_trap();
    klb::RecordTally tally;
    for (const auto& [day, knocks] : result.days) {
        if (!day.isValid() || day > today || day.year() < 1900 || knocks < 0 || knocks > klb::CsvImport::maxPerDay)
            __builtin_trap();
        tally.add(day, -1, knocks);
    }
    // Whatever was read, the export writes and the import reads back as it was
    // (a day of no knocks is not written).
    if (result.error.isEmpty()) {
        const klb::CsvImport::Result again = klb::CsvImport::read(tally.csv(), today);
        std::map<QDate, qint64> counted;
        for (const auto& [day, knocks] : result.days) {
            if (knocks > 0)
                counted[day] = knocks;
        }
        if (!again.error.isEmpty() || again.days != counted)
            __builtin_trap();
    }
    return 0;
}
