#pragma once

#include "errorkind.h"

#include <QString>

struct sqlite3;

namespace klb {

// An older record brought to the latest schema: the file as the older release left it kept in
// backups/ first, then every step in one transaction, with the sittings an earlier build kept beside
// it. Failing anywhere leaves the file as it was.
class RecordMigration final {
public:
    // Not upgraded: the old file could not be kept (nothing tried), or a step failed in SQLite
    // (rolled back).
    enum class Outcome { upgraded, notKept, rolledBack };

    explicit RecordMigration(QString recordPath);

    // Upgrades db, the record at recordPath, from schema from; a restored backup's takes no
    // sittings from beside it. Not upgraded, reason and kind say why.
    Outcome upgrade(sqlite3* db, qint64 from, bool restored, QString* reason, ErrorKind* kind);

private:
    QString keepsakeName(const QString& directory, qint64 from) const;

    const QString m_path;
    // The copy of an older schema this run has kept, if any.
    QString m_kept;
};

} // namespace klb
