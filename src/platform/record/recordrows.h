#pragma once

#include "recordbatch.h"

#include <QByteArray>

struct sqlite3;

namespace klb {

// The record's rows as SQL sees them, schema 3: knocks (practice, day, hour, count), days (practice,
// day, count) of knocks without an hour, practices (id, name, position, round_size, goal, merit:
// null for 功德, whose merit the preference file keeps). Each call false with SQLite's error on db.
class RecordRows final {
public:
    // A new file's whole schema, without its transaction.
    static QByteArray createStatements();
    // From an older schema to 3, without the transaction and the version.
    static QByteArray upgradeStatements(qint64 from);

    static bool read(sqlite3* db, RecordContents* contents);
    // Inside a transaction the caller holds.
    static bool write(sqlite3* db, const RecordBatch& batch);
};

} // namespace klb
