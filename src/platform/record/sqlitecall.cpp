/*
 * Runs single statements on an SQLite connection and turns a failure into SQLite's own message and
 * an ErrorKind. Those that run a statement hand a failed connection to explain, which takes the
 * text from it and asks kindOf for the kind. Both read the connection's latest error, so explain
 * has to come before another call there can replace it. On success reason and kind are left as
 * they were.
 */
#include "sqlitecall.h"

#include "systemerror.h"

#include <QFile>

#include <sqlite3.h>

namespace klb {

ErrorKind SqliteCall::kindOf(sqlite3* db)
{
    if (!db)
        return ErrorKind::other;
    // The low byte of an extended code is its primary code: SQLITE_IOERR_WRITE, 778, becomes 10,
    // SQLITE_IOERR.
    const int code = sqlite3_extended_errcode(db) & 0xff;
    switch (code) {
    case SQLITE_FULL:
        return ErrorKind::diskFull;
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
    case SQLITE_FORMAT:
        return ErrorKind::damaged;
    case SQLITE_READONLY:
    case SQLITE_PERM:
        return ErrorKind::noWritePermission;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return ErrorKind::busy;
    case SQLITE_CANTOPEN:
    case SQLITE_IOERR: {
        // What the system said underneath: a full disk shows as an I/O error.
        const ErrorKind kind = SystemError::kindOf(sqlite3_system_errno(db), SystemError::Access::write);
        if (kind != ErrorKind::none && kind != ErrorKind::other)
            return kind;
        return code == SQLITE_IOERR ? ErrorKind::ioError : ErrorKind::other;
    }
    default:
        return ErrorKind::other;
    }
}

void SqliteCall::explain(sqlite3* db, QString* reason, ErrorKind* kind)
{
    *reason = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
    *kind = kindOf(db);
}

bool SqliteCall::exec(sqlite3* db, const char* sql, QString* reason, ErrorKind* kind)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK)
        return true;
    explain(db, reason, kind);
    return false;
}

qint64 SqliteCall::single(sqlite3* db, const char* sql, QString* reason, ErrorKind* kind)
{
    sqlite3_stmt* stmt = nullptr;
    qint64 value = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        value = sqlite3_column_int64(stmt, 0);
    else
        explain(db, reason, kind);
    // Reached after a failed prepare too: finalizing a null statement does nothing.
    sqlite3_finalize(stmt);
    return value;
}

bool SqliteCall::vacuumInto(sqlite3* db, const QString& path, QString* reason, ErrorKind* kind)
{
    sqlite3_stmt* stmt = nullptr;
    // Bound as a parameter, so a quote in the path cannot end the SQL string early.
    const QByteArray file = QFile::encodeName(path);
    const bool ok = sqlite3_prepare_v2(db, "VACUUM INTO ?1", -1, &stmt, nullptr) == SQLITE_OK &&
                    sqlite3_bind_text(stmt, 1, file.constData(), int(file.size()), SQLITE_TRANSIENT) == SQLITE_OK &&
                    sqlite3_step(stmt) == SQLITE_DONE;
    if (!ok)
        explain(db, reason, kind);
    sqlite3_finalize(stmt);
    return ok;
}

} // namespace klb
