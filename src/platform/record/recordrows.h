#pragma once

#include "recordbatch.h"

#include <QByteArray>

struct sqlite3;

namespace klb {

// The record's rows as SQL sees them, schema 4: knocks (practice, day, hour, count), days (practice,
// day, count) of knocks without an hour, practices (id, name, position, round_size, goal, merit:
// null for 功德, whose merit the preference file keeps), sittings (start, seconds, knocks, practice:
// the last ended). Each call false with SQLite's error on db.
class RecordRows final {
public:
    // A new file's whole schema, without its transaction.
    static QByteArray createStatements();
    // From an older schema to 4, without the transaction and the version.
    static QByteArray upgradeStatements(qint64 from);

    static bool read(sqlite3* db, RecordContents* contents);
    // Inside a transaction the caller holds.
    static bool write(sqlite3* db, const RecordBatch& batch);
    // Sittings ended, oldest first, after those kept; only the last Sitting::keptSittings stay.
    static bool keepSittings(sqlite3* db, const QList<SittingSummary>& oldestFirst);

private:
    static QByteArray practicesStatements();
};

} // namespace klb
