#include "backupcut.h"

#include <QFile>

#include <sqlite3.h>

namespace klb {

namespace {

bool run(sqlite3* db, const char* sql, const QByteArray& day, QString* reason)
{
    sqlite3_stmt* stmt = nullptr;
    bool ok = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK &&
              (sqlite3_bind_parameter_count(stmt) == 0 ||
               sqlite3_bind_text(stmt, 1, day.constData(), int(day.size()), SQLITE_TRANSIENT) == SQLITE_OK);
    if (ok) {
        const int rc = sqlite3_step(stmt);
        ok = rc == SQLITE_ROW || rc == SQLITE_DONE;
    }
    if (!ok)
        *reason = QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(stmt);
    return ok;
}

} // namespace

QDate BackupCut::before(const QString& path, QDate today, QString* reason)
{
    sqlite3* db = nullptr;
    QDate last;
    const QByteArray day = today.toString(Qt::ISODate).toLatin1();
    // Sittings by their start, as this computer's day has it.
    const QByteArray start = QByteArray::number(today.startOfDay().toMSecsSinceEpoch());
    // The copy is no one's yet: no journal beside it, and a crash leaves only a temporary file. The
    // deletes scan whole tables (day is not the key's first column): a small page cache, as the record's.
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX,
                        nullptr) == SQLITE_OK &&
        run(db, "PRAGMA journal_mode = OFF", {}, reason) && run(db, "PRAGMA cache_size = -64", {}, reason) &&
        run(db, "DELETE FROM knocks WHERE day >= ?1", day, reason) &&
        run(db, "DELETE FROM days WHERE day >= ?1", day, reason) &&
        run(db, "DELETE FROM sittings WHERE start >= CAST(?1 AS INTEGER)", start, reason)) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db,
                               "SELECT max(day) FROM (SELECT day FROM knocks WHERE count > 0"
                               " UNION ALL SELECT day FROM days WHERE count > 0)",
                               -1, &stmt, nullptr) == SQLITE_OK &&
            sqlite3_step(stmt) == SQLITE_ROW) {
            if (const auto* text = sqlite3_column_text(stmt, 0))
                last = QDate::fromString(QString::fromLatin1(reinterpret_cast<const char*>(text)), Qt::ISODate);
        } else {
            *reason = QString::fromUtf8(sqlite3_errmsg(db));
        }
        sqlite3_finalize(stmt);
    } else if (reason->isEmpty()) {
        *reason = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
    }
    sqlite3_close_v2(db);
    return last;
}

} // namespace klb
