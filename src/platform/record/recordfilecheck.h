#pragma once

#include "errorkind.h"

#include <QString>

namespace klb {

// What stands at the record's name, found before SQLite touches it or its
// log, and without opening anything whose open could block (a FIFO).
class RecordFileCheck final {
public:
    enum class Found {
        missing,  // nothing yet: a new record
        empty,    // no bytes, and no log beside it: a new record too
        database, // an SQLite file, to be opened
        refused,  // not ours to open: not a regular file, not SQLite, or no pages beside a log that has some
        failed,   // cannot be looked at just now (no permission, an I/O error)
    };

    // Why, when refused or failed: the reason for the console, the kind for people.
    static Found inspect(const QString& path, QString* reason, ErrorKind* kind);
};

} // namespace klb
