#pragma once

#include "errorkind.h"

#include <QString>

struct sqlite3;

namespace klb {

// One SQLite call on the record's connection, and why it failed: in English for the console, in
// kind for people.
struct SqliteCall final {
    static ErrorKind kindOf(sqlite3* db);
    static void explain(sqlite3* db, QString* reason, ErrorKind* kind);
    static bool exec(sqlite3* db, const char* sql, QString* reason, ErrorKind* kind);
    // The first integer of a one-row query, or -1.
    static qint64 single(sqlite3* db, const char* sql, QString* reason, ErrorKind* kind);
    // A consistent copy of the whole database into path (missing or empty), as of the last commit.
    static bool vacuumInto(sqlite3* db, const QString& path, QString* reason, ErrorKind* kind);
};

} // namespace klb
