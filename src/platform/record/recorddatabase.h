#pragma once

#include "errorkind.h"
#include "recordbatch.h"
#include "recordmigration.h"

#include <QString>

#include <map>
#include <utility>

struct sqlite3;

namespace klb {

// The record's SQLite file: table knocks (day, hour, count); since version 2 table days (day,
// count) of knocks without an hour (imported); since version 3 the practice in each row and
// table practices; since version 4 table sittings (RecordRows). Its schema version in
// user_version. A file it cannot read it never writes to.
class RecordDatabase final {
public:
    static constexpr int schemaVersion = 4;
    // Once, before any database is opened: each connection takes its cache pages as it needs them
    // rather than setting a block of them aside up front.
    static void setUpLibrary();

    explicit RecordDatabase(QString path);
    ~RecordDatabase();
    RecordDatabase(const RecordDatabase&) = delete;
    RecordDatabase& operator=(const RecordDatabase&) = delete;

    bool isOpen() const { return m_db != nullptr; }
    const QString& path() const { return m_path; }
    // Opens the file, or makes a new one, after proving it whole; nothing in
    // it is changed before. On failure, unreadable says whether the file is
    // damaged or not ours to touch, rather than not writable just now (a full
    // disk, no permission, an I/O error). An upgrade from before version 4 reads the sittings an
    // earlier build kept beside the file into it, in the same transaction, unless it is a restored
    // backup's: that holds what it held.
    bool open(QString* reason, bool* unreadable, bool restored = false);
    bool read(RecordContents* contents, QString* reason);
    // Whether the last open or read failed on a file SQLite proves damaged.
    bool damaged() const { return m_damaged; }
    // One transaction: all of it or nothing.
    bool write(const RecordBatch& batch, QString* reason);
    void close(bool keepAsIs);
    // A consistent copy of the whole record into path (missing or empty), as
    // of the last commit: VACUUM INTO, never a copy of the live file and log.
    bool copyTo(const QString& path, QString* reason);
    // Renames the file, and its log, to a new name beside it (a log whose
    // record is missing too, under the name the record would have).
    bool setAside(QString* reason);
    // Why the last call that failed did, for people (its reason is for the console).
    ErrorKind errorKind() const { return m_kind; }

private:
    // Says why the last SQLite call failed (reason and kind), and whether that proves the file damaged; false.
    bool failed(QString* reason);
    bool openChecked(QString* reason);
    bool isWhole(QString* reason);
    bool create(QString* reason);

    const QString m_path;
    sqlite3* m_db = nullptr;
    ErrorKind m_kind = ErrorKind::none;
    bool m_damaged = false;
    bool m_restored = false;
    // Holds the copy of an older schema this run has kept, across tries.
    RecordMigration m_migration;
};

} // namespace klb
