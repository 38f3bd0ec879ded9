#pragma once

#include "recordtally.h"

#include <QString>

#include <map>
#include <utility>

struct sqlite3;

namespace klb {

// The record's SQLite file: table knocks (day, hour, count), its schema
// version in user_version. A file it cannot read it never writes to.
class RecordDatabase final {
public:
    static constexpr int schemaVersion = 1;
    // Knocks per local day and hour.
    using Knocks = std::map<std::pair<QDate, int>, qint64>;

    explicit RecordDatabase(QString path);
    ~RecordDatabase();
    RecordDatabase(const RecordDatabase&) = delete;
    RecordDatabase& operator=(const RecordDatabase&) = delete;

    bool isOpen() const { return m_db != nullptr; }
    // Opens the file, or makes a new one. On failure, unreadable says whether
    // the file is not ours to touch rather than not writable just now.
    bool open(QString* reason, bool* unreadable);
    bool read(RecordTally* tally, QString* reason);
    // One transaction: all of it or nothing.
    bool write(const Knocks& knocks, bool clear, QString* reason);
    void close(bool keepAsIs);
    // Renames the file, and its log, to a new name beside it.
    bool setAside(QString* reason);

private:
    const QString m_path;
    sqlite3* m_db = nullptr;
};

} // namespace klb
