#include "recordmigration.h"

#include "backupfile.h"
#include "durablefile.h"
#include "earliersittings.h"
#include "recordbackup.h"
#include "recorddatabase.h"
#include "recordrows.h"
#include "sqlitecall.h"
#include "systemerror.h"

#include <QFileInfo>

#include <sqlite3.h>

#include <utility>

namespace klb {

RecordMigration::RecordMigration(QString recordPath)
    : m_path(std::move(recordPath))
{
}

RecordMigration::Outcome RecordMigration::upgrade(sqlite3* db, qint64 from, bool restored, QString* reason,
                                                  ErrorKind* kind)
{
    // The file as the older release left it stays in backups/, whatever happens next.
    const QString directory = RecordBackup::directoryOf(m_path);
    if (QString error = DurableFile::makePrivateDirectory(directory); !error.isEmpty()) {
        *reason = error;
        *kind = ErrorKind::noWritePermission;
        return Outcome::notKept;
    }
    const QString kept = keepsakeName(directory, from);
    if (kept.isEmpty()) {
        *reason = QStringLiteral("no free name in %1 to keep the schema %2 file").arg(directory).arg(from);
        *kind = ErrorKind::other;
        return Outcome::notKept;
    }
    int systemError = 0;
    *kind = ErrorKind::other;
    if (QString error = DurableFile::writeWith(
            kept,
            [db, kind](const QString& temporary) {
                QString why;
                return SqliteCall::vacuumInto(db, temporary, &why, kind) ? QString() : why;
            },
            &systemError);
        !error.isEmpty()) {
        if (systemError != 0)
            *kind = SystemError::kindOf(systemError, SystemError::Access::write);
        *reason = QStringLiteral("cannot keep the schema %1 file before upgrading it: %2").arg(from).arg(error);
        return Outcome::notKept;
    }
    m_kept = kept;
    // Every step from the file's version to the latest, all in one transaction.
    const QByteArray steps = "BEGIN IMMEDIATE;" + RecordRows::upgradeStatements(from);
    const QByteArray commit =
        "PRAGMA user_version = " + QByteArray::number(RecordDatabase::schemaVersion) + "; COMMIT;";
    // The sittings an earlier build kept apart come in once, with the upgrade; their file stays as it was.
    const QList<SittingSummary> earlier =
        restored ? QList<SittingSummary>() : EarlierSittings::read(EarlierSittings::pathBeside(m_path));
    if (SqliteCall::exec(db, steps.constData(), reason, kind) && RecordRows::keepSittings(db, earlier)) {
        BackupFile::holdIfAsked("record-upgrade");
        if (SqliteCall::exec(db, commit.constData(), reason, kind))
            return Outcome::upgraded;
    }
    SqliteCall::explain(db, reason, kind);
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return Outcome::rolledBack;
}

// Each upgrade keeps its file under a name of its own (a restored old backup upgrades again),
// never over an earlier one; a retry in the same run rewrites the copy it made itself.
QString RecordMigration::keepsakeName(const QString& directory, qint64 from) const
{
    const QString base = directory + QStringLiteral("/practice-record-schema-%1").arg(from);
    for (int n = 1; n < 1000; ++n) {
        QString name = base + (n > 1 ? QStringLiteral("-%1").arg(n) : QString()) + QStringLiteral(".sqlite");
        const QFileInfo info(name);
        if (name == m_kept || (!info.exists() && !info.isSymLink()))
            return name;
    }
    return {};
}

} // namespace klb
