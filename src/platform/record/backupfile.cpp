/*
 * Checks that a backup is a readable practice record and counts its knocks, and swaps a copy of it
 * in for the live record. total() looks at the first 16 bytes, then hands a read-only connection
 * to totalOf(), which checks schema and pages before it sums. putInPlace() makes none of these
 * checks, so a caller runs total() first. It copies, syncs, sets the old record aside and renames,
 * in that order, so the old record is not moved until a synced copy exists.
 */
#include "backupfile.h"

#include "durablefile.h"
#include "recorddatabase.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace klb {

namespace {

const QStringList companions{QStringLiteral("-wal"), QStringLiteral("-shm")};

// Later calls can overwrite errno, so this is called right after the one that failed.
QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The first integer of a one-row query, or -1.
qint64 single(sqlite3* db, const char* sql)
{
    sqlite3_stmt* stmt = nullptr;
    qint64 value = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        value = sqlite3_column_int64(stmt, 0);
    sqlite3_finalize(stmt);
    return value;
}

QString firstText(sqlite3* db, const char* sql)
{
    sqlite3_stmt* stmt = nullptr;
    QString value;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    return value;
}

qint64 totalOf(sqlite3* db, QString* reason)
{
    const qint64 version = single(db, "PRAGMA user_version");
    if (version < 1 || version > RecordDatabase::schemaVersion) {
        *reason = version < 0 ? QString::fromUtf8(sqlite3_errmsg(db))
                              : QStringLiteral("not a practice record of schema 1 to %1 (schema %2)")
                                    .arg(RecordDatabase::schemaVersion)
                                    .arg(version);
        return -1;
    }
    // A cut-off copy opens, and only shows itself when its pages are read.
    if (const QString check = firstText(db, "PRAGMA quick_check"); check != u"ok") {
        *reason = check.isEmpty() ? QString::fromUtf8(sqlite3_errmsg(db)) : check;
        return -1;
    }
    // Schema 1 has no days table, so naming it would fail the query. UNION ALL keeps equal rows: a
    // 5 in knocks and a 5 in days sum to 10, where UNION would give 5. coalesce() makes an empty
    // record 0, since sum() over no rows is NULL.
    const qint64 total = single(db, version < 2 ? "SELECT coalesce(sum(count), 0) FROM knocks"
                                                : "SELECT coalesce(sum(count), 0) FROM (SELECT count FROM knocks"
                                                  " UNION ALL SELECT count FROM days)");
    if (total < 0)
        *reason = QString::fromUtf8(sqlite3_errmsg(db));
    return total;
}

} // namespace

qint64 BackupFile::total(const QString& path, QString* reason)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *reason = file.errorString();
        return -1;
    }
    // The 15 characters and the literal's closing zero byte make up the 16 bytes compared; a
    // shorter file gives fewer bytes and is refused here too.
    if (file.read(16) != QByteArray("SQLite format 3", 16)) {
        *reason = QStringLiteral("not an SQLite database");
        return -1;
    }
    file.close();
    // Read only and immutable: no lock, no log and no -shm beside it. The name goes
    // percent-encoded into the URI, so no character of it is read as a parameter.
    const QByteArray uri = "file:" + QUrl::toPercentEncoding(QFileInfo(path).absoluteFilePath(), "/") + "?immutable=1";
    sqlite3* db = nullptr;
    qint64 total = -1;
    if (sqlite3_open_v2(uri.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | SQLITE_OPEN_NOMUTEX, nullptr) ==
        SQLITE_OK)
        total = totalOf(db, reason);
    else
        *reason = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
    sqlite3_close_v2(db);
    return total;
}

QString BackupFile::putInPlace(const QString& backup, const QString& record, QString* reason)
{
    QFile from(backup);
    if (!from.open(QIODevice::ReadOnly)) {
        *reason = from.errorString();
        return {};
    }
    // mkstemp makes the copy 0600, never over a file that exists.
    QByteArray name = QFile::encodeName(record) + ".tmp-XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        *reason = QStringLiteral("cannot create a file beside %1: %2").arg(record, systemError());
        return {};
    }
    QFile to;
    // DontCloseHandle leaves the descriptor to this method, which syncs and closes it by hand
    // below.
    bool copied = to.open(fd, QIODevice::WriteOnly, QFileDevice::DontCloseHandle);
    while (copied && !from.atEnd()) {
        const QByteArray chunk = from.read(1 << 16);
        // An empty chunk before the end of the file is a read error, and a short write is a
        // failure as well. Without the test on the chunk, a failing read could loop forever.
        copied = !chunk.isEmpty() && to.write(chunk) == chunk.size();
    }
    copied = copied && to.flush();
    if (!copied)
        *reason = to.error() != QFileDevice::NoError ? to.errorString() : from.errorString();
    else if (::fsync(fd) != 0) {
        copied = false;
        *reason = QStringLiteral("cannot sync the copy of %1: %2").arg(backup, systemError());
    }
    to.close();
    ::close(fd);
    const QString copy = QFile::decodeName(name);
    if (!copied) {
        QFile::remove(copy);
        return {};
    }
    const DurableFile::SetAside aside = DurableFile::setAside(record, companions);
    if (aside.path.isEmpty()) {
        QFile::remove(copy);
        *reason = aside.error;
        return {};
    }
    if (::rename(name.constData(), QFile::encodeName(record).constData()) != 0) {
        *reason = QStringLiteral("cannot rename %1: %2").arg(copy, systemError());
        QFile::remove(copy);
        // The record goes back where it was; its log, if it had one, with it.
        for (const QString& suffix : QStringList{QString()} + companions)
            ::rename(QFile::encodeName(aside.path + suffix).constData(),
                     QFile::encodeName(record + suffix).constData());
        return {};
    }
    // The swap has happened by now, so a failed sync only fills reason and the set-aside name is
    // still returned: success is a non-empty name, not an empty reason.
    if (QString error = DurableFile::syncDirectory(QFileInfo(record).absolutePath()); !error.isEmpty())
        *reason = error;
    return aside.path;
}

} // namespace klb
