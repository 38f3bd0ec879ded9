/*
 * Checks one SQLite backup without altering it and swaps a copy of it into the record's place.
 * openRegular guards the way in by refusing anything but a regular file; total then judges header,
 * schema and pages before it sums the counts. putInPlace keeps a fixed order: copy and sync beside
 * the record, give the old record a second name, drop its log, rename. Until that rename the
 * record's own name still leads to the old data, so a failure is undone by removing what was made.
 * putInPlace does not call total itself, so whether the backup is a whole record is for its caller
 * to settle first.
 */
#include "backupfile.h"

#include "durablefile.h"
#include "recordbackup.h"
#include "recorddatabase.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace klb {

namespace {

// A function, not a list made at load time.
QStringList companions()
{
    // SQLite's write-ahead log and the shared-memory index of that log, named after the database
    // file.
    return {QStringLiteral("-wal"), QStringLiteral("-shm")};
}

QString systemError()
{
    // Reads errno as the last failed call left it, so callers build their message before any close
    // or unlink, which may change it.
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The first integer of a one-row query, or -1.
qint64 single(sqlite3* db, const char* sql)
{
    sqlite3_stmt* stmt = nullptr;
    // Stays -1 when the statement fails or gives no row, so this suits only queries whose true
    // answer is never negative.
    qint64 value = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        value = sqlite3_column_int64(stmt, 0);
    // A failed prepare leaves stmt null, which sqlite3_finalize accepts.
    sqlite3_finalize(stmt);
    return value;
}

// The first column of the first row, or a null string on failure. One row is enough for
// quick_check: a sound database answers with the single row "ok", a damaged one with descriptions
// of its faults.
QString firstText(sqlite3* db, const char* sql)
{
    sqlite3_stmt* stmt = nullptr;
    QString value;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        value = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
    sqlite3_finalize(stmt);
    return value;
}

// The sum of all counts, or -1 with reason set. The schema is checked first because it decides
// which tables the last query may name.
qint64 totalOf(sqlite3* db, QString* reason)
{
    const qint64 version = single(db, "PRAGMA user_version");
    // SQLite reports 0 for a database that never set user_version, so a foreign one stops here, as
    // does one with a newer schema; -1 means the query itself failed.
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
    // UNION ALL keeps equal counts apart: 108 in knocks and 108 in days give 216, where UNION
    // would give 108. The coalesce makes an empty record 0, not NULL.
    const qint64 total = single(db, version < 2 ? "SELECT coalesce(sum(count), 0) FROM knocks"
                                                : "SELECT coalesce(sum(count), 0) FROM (SELECT count FROM knocks"
                                                  " UNION ALL SELECT count FROM days)");
    if (total < 0)
        *reason = QString::fromUtf8(sqlite3_errmsg(db));
    return total;
}

// Copies from the current offset of from up to its end. On false, errno still tells the caller
// why.
bool copyAll(int from, int to)
{
    char buffer[1 << 16];
    for (;;) {
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got == 0)
            return true;
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        // A write may take less than it was given: if 40000 of 65536 bytes go out, put becomes
        // 40000 and the next call offers the remaining 25536.
        for (ssize_t put = 0; put < got;) {
            const ssize_t wrote = ::write(to, buffer + put, size_t(got - put));
            if (wrote < 0 && errno != EINTR)
                return false;
            // An interrupted write returns -1; counted as 0, it has the same bytes offered again.
            put += std::max<ssize_t>(wrote, 0);
        }
    }
}

// A whole, synced copy of the regular file from at the new name to (never over anything), or why not.
QString copyFile(const QString& from, const QString& to)
{
    QString reason;
    const int in = BackupFile::openRegular(from, &reason);
    if (in < 0)
        return reason;
    const QByteArray target = QFile::encodeName(to);
    // O_EXCL fails on any name already there, even a dangling link, and 0600 keeps the copy to its
    // owner.
    const int out = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (out < 0) {
        reason = QStringLiteral("cannot create %1: %2").arg(to, systemError());
        ::close(in);
        return reason;
    }
    // A partial or unsynced copy loses its name again, so a caller never finds half a file under
    // it.
    if (!copyAll(in, out) || ::fsync(out) != 0) {
        reason = QStringLiteral("cannot copy %1: %2").arg(from, systemError());
        ::unlink(target.constData());
    }
    ::close(out);
    ::close(in);
    return reason;
}

// A second name for a file, as a hard link where the file system has them, else as a copy.
int secondName(const QString& path, const QString& name)
{
    const QByteArray to = QFile::encodeName(name);
    if (::link(QFile::encodeName(path).constData(), to.constData()) == 0)
        return 0;
    // A taken name is the caller's to change, and a missing file cannot be copied either; for
    // other errors a copy may still work.
    if (errno == EEXIST || errno == ENOENT)
        return errno;
    return copyFile(path, name).isEmpty() ? 0 : EIO;
}

bool exists(const QString& path)
{
    struct stat st {};
    // lstat looks at the name itself, so a dangling link also counts as taken.
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

// Gives the record, and its log, a free name: "" when it has none, or the name given.
QString keepAside(const QString& record, bool readable, QString* reason)
{
    if (!exists(record))
        return {};
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    const QString directory = RecordBackup::directoryOf(record);
    // Only a readable record goes into the backup directory, which may have to be made; an
    // unreadable one stays beside the record.
    if (readable) {
        if (QString error = DurableFile::makePrivateDirectory(directory); !error.isEmpty()) {
            *reason = error;
            return {};
        }
    }
    // The names tried end in the stamp, then stamp-2, stamp-3 and so on up to stamp-99.
    for (int attempt = 1; attempt < 100; ++attempt) {
        const QString tag = stamp + (attempt > 1 ? QStringLiteral("-%1").arg(attempt) : QString());
        QString kept =
            readable ? RecordBackup::beforeRestoreFile(directory, tag) : record + QStringLiteral(".unreadable-") + tag;
        // A stray log under the new name would be read as part of the kept record, so such a name
        // is passed over.
        if ([&] {
                const QStringList suffixes = companions();
                return std::any_of(suffixes.begin(), suffixes.end(),
                                   [&](const QString& s) { return exists(kept + s); });
            }())
            continue;
        // secondName never replaces a file, so this call both tests the name and takes it; a name
        // taken since the check above just leads to the next attempt.
        if (const int error = secondName(record, kept); error == EEXIST)
            continue;
        else if (error != 0) {
            *reason = QStringLiteral("cannot keep %1 as %2: %3")
                          .arg(record, kept, QString::fromLocal8Bit(std::strerror(error)));
            return {};
        }
        // Changes committed but not yet moved into the database file exist only in the log, so a
        // record kept without it could lack its latest knocks.
        for (const QString& suffix : companions()) {
            if (exists(record + suffix) && secondName(record + suffix, kept + suffix) != 0)
                *reason = QStringLiteral("cannot keep %1 beside %2").arg(record + suffix, kept);
        }
        // The new names must be on disk before the caller replaces the record, or a power cut
        // could lose the old one.
        if (reason->isEmpty())
            *reason = DurableFile::syncDirectory(QFileInfo(kept).absolutePath());
        if (reason->isEmpty())
            return kept;
        // The record stays as it is: its second names go.
        for (const QString& made : QStringList{QString()} + companions())
            ::unlink(QFile::encodeName(kept + made).constData());
        return {};
    }
    *reason = QStringLiteral("no free name for %1").arg(record);
    return {};
}

} // namespace

int BackupFile::openRegular(const QString& path, QString* reason)
{
    // O_NONBLOCK: a FIFO's open waits for a writer, a device's may wait for anything.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        *reason = QStringLiteral("cannot open %1: %2").arg(path, systemError());
        return -1;
    }
    struct stat st {};
    // Asked of the open descriptor, not the path, so the file checked is the very one that will be
    // read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *reason = QStringLiteral("%1 is not a regular file").arg(path);
        ::close(fd);
        return -1;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return fd;
}

QByteArray BackupFile::readRegular(const QString& path, qint64 limit, QString* reason)
{
    const int fd = openRegular(path, reason);
    if (fd < 0)
        return {};
    QFile file;
    QByteArray bytes;
    // With AutoCloseHandle the QFile owns fd once open succeeds; the close further down is only
    // for when it did not. The size is tested before reading, and one byte beyond the limit is
    // asked for to catch a file that grew since: with a limit of 100, getting 101 bytes means too
    // big.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle))
        *reason = file.errorString();
    else if (file.size() > limit)
        *reason = QStringLiteral("%1 is too big").arg(path);
    else if (bytes = file.read(limit + 1); bytes.size() > limit || file.error() != QFileDevice::NoError) {
        *reason = file.error() != QFileDevice::NoError ? file.errorString() : QStringLiteral("%1 is too big").arg(path);
        // A null array is the sign of failure, which is why an empty file gets a non-null empty
        // one below.
        bytes = {};
    } else if (bytes.isNull())
        bytes = QByteArray(""); // empty, and read
    if (!file.isOpen())
        ::close(fd);
    return bytes;
}

qint64 BackupFile::total(const QString& path, QString* reason)
{
    const int fd = openRegular(path, reason);
    if (fd < 0)
        return -1;
    // Sixteen bytes: the 15 characters of the text and its closing zero. A shorter file fails the
    // read test.
    char header[16] = {};
    const bool sqlite =
        ::read(fd, header, sizeof header) == sizeof header && std::memcmp(header, "SQLite format 3", 16) == 0;
    ::close(fd);
    if (!sqlite) {
        *reason = QStringLiteral("not an SQLite database");
        return -1;
    }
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
    // A failed open usually still yields a handle that must be closed; a null one is accepted too.
    sqlite3_close_v2(db);
    return total;
}

BackupFile::Placed BackupFile::putInPlace(const QString& backup, const QString& record, bool readable)
{
    Placed placed;
    // mkstemp makes the copy 0600, never over a file that exists.
    QByteArray name = QFile::encodeName(record) + ".tmp-XXXXXX";
    // Made in the record's own directory, because rename cannot cross file systems.
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        placed.error = QStringLiteral("cannot create a file beside %1: %2").arg(record, systemError());
        return placed;
    }
    const QString copy = QFile::decodeName(name);
    const int from = openRegular(backup, &placed.error);
    // The copy must be synced before it takes the record's name, or a crash could leave that name
    // on data that never reached the disk.
    bool copied = from >= 0 && copyAll(from, fd);
    if (from >= 0 && !copied)
        placed.error = QStringLiteral("cannot copy %1: %2").arg(backup, systemError());
    else if (copied && ::fsync(fd) != 0) {
        copied = false;
        placed.error = QStringLiteral("cannot sync the copy of %1: %2").arg(backup, systemError());
    }
    if (from >= 0)
        ::close(from);
    ::close(fd);
    if (copied)
        placed.keptAs = keepAside(record, readable, &placed.error);
    // An empty keptAs alone also means there was no record to keep. Only together with an error
    // does it stop the restore, and then the copy is all there is to remove.
    if (!copied || (placed.keptAs.isEmpty() && !placed.error.isEmpty())) {
        QFile::remove(copy);
        return placed;
    }
    // The log of the record before goes with it: beside the copy it would be read into it.
    for (const QString& suffix : companions())
        ::unlink(QFile::encodeName(record + suffix).constData());
    holdIfAsked("restore-rename");
    // One rename over the record: its name never stands for nothing, nor for half a file.
    if (::rename(name.constData(), QFile::encodeName(record).constData()) != 0) {
        placed.error = QStringLiteral("cannot rename %1: %2").arg(copy, systemError());
        QFile::remove(copy);
        // The record never moved: its log comes back, and its second name goes.
        for (const QString& suffix : companions()) {
            // The log was unlinked above, so its second name is now the source to bring it back
            // from.
            if (exists(placed.keptAs + suffix))
                secondName(placed.keptAs + suffix, record + suffix);
        }
        // The empty suffix stands for the kept database itself. This comes after the loop above,
        // which still needs the kept log.
        for (const QString& suffix : QStringList{QString()} + companions()) {
            if (!placed.keptAs.isEmpty())
                ::unlink(QFile::encodeName(placed.keptAs + suffix).constData());
        }
        placed.keptAs.clear();
        return placed;
    }
    // From here the restore stands: done stays true even when the directory sync fails, so a
    // caller must look at error as well.
    placed.done = true;
    placed.error = DurableFile::syncDirectory(QFileInfo(record).absolutePath());
    return placed;
}

void BackupFile::holdIfAsked(const char* point)
{
    if (qEnvironmentVariable("KOULINGBAN_TEST_HOLD_AT") != QLatin1String(point))
        return;
    std::fprintf(stderr, "holding at %s\n", point);
    std::fflush(stderr);
    // pause returns after a handled signal, so it is called again.
    for (;;)
        ::pause();
}

} // namespace klb
