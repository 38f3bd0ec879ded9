#pragma once

#include "consolecapture.h"

#include <QFile>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

#include <sqlite3.h>
#include <sys/stat.h>

// Reading the record's files as sqlite3 does, without touching them.
namespace klb::test {

// The first integer of a query on a file opened read-only, or -1. A closed file is opened immutable (no log
// or lock files made beside it); a live one reads its log too.
// The first column of sql's first row through db, opened or not (opened says), which it closes; -1 for none.
inline qint64 firstValue(sqlite3* db, bool opened, const char* sql)
{
    qint64 value = -1;
    if (opened) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
            value = sqlite3_column_int64(stmt, 0);
        sqlite3_finalize(stmt);
    }
    sqlite3_close(db);
    return value;
}

inline qint64 queryFile(const QString& path, const char* sql, bool live = false)
{
    sqlite3* db = nullptr;
    const QByteArray uri = "file:" + QFile::encodeName(path) + (live ? "" : "?immutable=1");
    const bool opened =
        sqlite3_open_v2(uri.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) == SQLITE_OK;
    return firstValue(db, opened, sql);
}

// A query through a connection that may write: a transaction a killed process left is rolled
// back first, as the next opener does.
inline qint64 queryAfterRecovery(const QString& path, const char* sql)
{
    sqlite3* db = nullptr;
    const bool opened = sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK;
    return firstValue(db, opened, sql);
}

inline bool makeDatabaseFile(const QString& path, const QByteArray& sql)
{
    sqlite3* db = nullptr;
    const bool ok = sqlite3_open(QFile::encodeName(path).constData(), &db) == SQLITE_OK &&
                    sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

inline int fileMode(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

inline QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

inline bool putFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The third schema's tables as the release before the sittings made them, with 功德 its one practice;
// rows and "PRAGMA user_version = 3;" to follow.
inline QByteArray schema3Tables()
{
    return "CREATE TABLE knocks (practice TEXT NOT NULL, day TEXT NOT NULL, hour INTEGER NOT NULL CHECK (hour BETWEEN"
           " 0 AND 23), count INTEGER NOT NULL, PRIMARY KEY (practice, day, hour)) WITHOUT ROWID;"
           "CREATE TABLE days (practice TEXT NOT NULL, day TEXT NOT NULL, count INTEGER NOT NULL,"
           " PRIMARY KEY (practice, day)) WITHOUT ROWID;"
           "CREATE TABLE practices (id TEXT NOT NULL PRIMARY KEY, name TEXT NOT NULL, position INTEGER NOT NULL,"
           " round_size INTEGER NOT NULL DEFAULT -1, goal INTEGER NOT NULL DEFAULT -1, merit INTEGER);"
           "INSERT INTO practices (id, name, position) VALUES ('gongde', '功德', 0);";
}

// Ten years of every hour, 1 to 7 knocks each, from 2016-12-17, into knocks of the first two schemas
// (practice "") or the third ('gongde').
inline QByteArray tenYearsOfKnocks(const QByteArray& practice = {})
{
    return "WITH RECURSIVE d(n) AS (SELECT 0 UNION ALL SELECT n + 1 FROM d WHERE n < 3652),"
           " h(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM h WHERE x < 23)"
           " INSERT INTO knocks SELECT " +
           (practice.isEmpty() ? QByteArray() : "'" + practice + "', ") +
           "date('2016-12-17', '+' || n || ' days'), x, 1 + (n + x) % 7 FROM d, h;";
}

// sittings.json as the release before left it beside the record: two sittings, newest first.
inline QByteArray earlierSittingsFile()
{
    return R"([{"start":"2026-12-16T06:30:00+08:00","seconds":754,"knocks":108,"practice":"gongde"},)"
           R"({"start":"2026-12-15T21:00:00+08:00","seconds":60,"knocks":27,"practice":"gongde"}])";
}

// A test function's own data directory, with the record, the preference file and backups/ named in
// it (none made), and what the console says meanwhile.
struct RecordPlace {
    std::optional<QTemporaryDir> dir;
    QString data;
    QString path;
    QString preferences;
    QStringList lines;
    ConsoleCapture capture;

    void make()
    {
        dir.emplace();
        data = dir->filePath(QStringLiteral("data"));
        path = data + QStringLiteral("/practice-record.sqlite");
        preferences = data + QStringLiteral("/preferences.json");
        capture.into(&lines);
    }
    void remove()
    {
        capture.release();
        dir.reset();
    }
    QString backups() const { return data + QStringLiteral("/backups"); }
};

} // namespace klb::test
