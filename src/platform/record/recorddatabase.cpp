#include "recorddatabase.h"

#include "backupfile.h"
#include "durablefile.h"
#include "recordfilecheck.h"
#include "recordrows.h"
#include "sqlitecall.h"
#include "systemerror.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace klb {

RecordDatabase::RecordDatabase(QString path)
    : m_path(std::move(path))
    , m_migration(m_path)
{
}

RecordDatabase::~RecordDatabase()
{
    close(false);
}

void RecordDatabase::setUpLibrary()
{
    sqlite3_config(SQLITE_CONFIG_PAGECACHE, nullptr, 0, 0);
}

bool RecordDatabase::open(QString* reason, bool* unreadable, bool restored)
{
    m_restored = restored;
    const RecordFileCheck::Found found = RecordFileCheck::inspect(m_path, reason, &m_kind);
    m_damaged = found == RecordFileCheck::Found::refused;
    *unreadable = m_damaged;
    if (found == RecordFileCheck::Found::refused || found == RecordFileCheck::Found::failed)
        return false;
    if (found == RecordFileCheck::Found::missing) {
        const QFileInfo info(m_path);
        if (QString error = DurableFile::makePrivateDirectory(info.absolutePath()); !error.isEmpty()) {
            *reason = error;
            m_kind = ErrorKind::noWritePermission;
            return false;
        }
        // An empty file is a new database to SQLite, which would make it 0644 (and its log after it).
        const int fd = ::open(QFile::encodeName(m_path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            const int error = errno;
            *reason = QStringLiteral("cannot create %1: %2").arg(m_path, SystemError::text(error));
            m_kind = SystemError::kindOf(error, SystemError::Access::write);
            return false;
        }
        ::close(fd);
    }
    const bool opened = openChecked(reason);
    *unreadable = m_damaged;
    return opened;
}

bool RecordDatabase::failed(QString* reason)
{
    SqliteCall::explain(m_db, reason, &m_kind);
    // Only what SQLite proves damaged is; a full disk, a lock or a log it may not open are not.
    m_damaged = m_kind == ErrorKind::damaged;
    return false;
}

bool RecordDatabase::openChecked(QString* reason)
{
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX;
    if (sqlite3_open_v2(QFile::encodeName(m_path).constData(), &m_db, flags, nullptr) != SQLITE_OK)
        return failed(reason);
    sqlite3_extended_result_codes(m_db, 1);
    // A small page cache: the whole record is read once, in key order, then only appended to (a few
    // pages a write). Pages it once held stay in the process, so a larger one is memory for good.
    QString ignored;
    ErrorKind ignoredKind = ErrorKind::none;
    SqliteCall::exec(m_db, "PRAGMA cache_size=-64", &ignored, &ignoredKind);
    const qint64 version = SqliteCall::single(m_db, "PRAGMA user_version", reason, &m_kind);
    if (version < 0)
        return failed(reason);
    if (version > schemaVersion) {
        m_damaged = true;
        m_kind = ErrorKind::newerVersion;
        *reason = QStringLiteral("written by a newer version (schema %1)").arg(version);
        return false;
    }
    if (version == 0) {
        const qint64 tables = SqliteCall::single(m_db, "SELECT count(*) FROM sqlite_master", reason, &m_kind);
        if (tables < 0)
            return failed(reason);
        if (tables > 0) {
            m_damaged = true;
            m_kind = ErrorKind::damaged;
            *reason = QStringLiteral("not a practice record");
            return false;
        }
        if (!create(reason))
            return false;
    } else {
        // Proved whole before anything is changed in it: a damaged file stays byte for byte as it was.
        if (!isWhole(reason))
            return false;
        // Failing here leaves the file as it was: the app counts in memory, and tries again.
        if (version < schemaVersion) {
            const RecordMigration::Outcome outcome = m_migration.upgrade(m_db, version, m_restored, reason, &m_kind);
            if (outcome == RecordMigration::Outcome::rolledBack)
                m_damaged = m_kind == ErrorKind::damaged;
            if (outcome != RecordMigration::Outcome::upgraded)
                return false;
        }
    }
    // Readers never wait for the writer, and a commit is one append to the log:
    // it survives the process being killed, if not a power cut.
    SqliteCall::exec(m_db, "PRAGMA journal_mode=WAL", &ignored, &ignoredKind);
    SqliteCall::exec(m_db, "PRAGMA synchronous=NORMAL", &ignored, &ignoredKind);
    return true;
}

bool RecordDatabase::isWhole(QString* reason)
{
    sqlite3_stmt* stmt = nullptr;
    const bool checked = sqlite3_prepare_v2(m_db, "PRAGMA quick_check", -1, &stmt, nullptr) == SQLITE_OK &&
                         sqlite3_step(stmt) == SQLITE_ROW;
    const QString check =
        checked ? QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))) : QString();
    if (!checked)
        failed(reason);
    sqlite3_finalize(stmt);
    if (!checked || check == u"ok")
        return checked;
    m_damaged = true;
    m_kind = ErrorKind::damaged;
    *reason = QStringLiteral("damaged: %1").arg(check);
    return false;
}

// A new file: the latest schema at once.
bool RecordDatabase::create(QString* reason)
{
    const QByteArray sql = "BEGIN IMMEDIATE;" + RecordRows::createStatements() +
                           "PRAGMA user_version = " + QByteArray::number(schemaVersion) + "; COMMIT;";
    if (SqliteCall::exec(m_db, sql.constData(), reason, &m_kind))
        return true;
    failed(reason);
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

bool RecordDatabase::copyTo(const QString& path, QString* reason)
{
    return SqliteCall::vacuumInto(m_db, path, reason, &m_kind);
}

bool RecordDatabase::read(RecordContents* contents, QString* reason)
{
    m_damaged = false;
    *contents = {};
    return RecordRows::read(m_db, contents) || failed(reason);
}

bool RecordDatabase::write(const RecordBatch& batch, QString* reason)
{
    if (!SqliteCall::exec(m_db, "BEGIN IMMEDIATE", reason, &m_kind))
        return false;
    if (RecordRows::write(m_db, batch)) {
        BackupFile::holdIfAsked("record-write");
        if (SqliteCall::exec(m_db, "COMMIT", reason, &m_kind))
            return true;
    } else {
        SqliteCall::explain(m_db, reason, &m_kind);
    }
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

void RecordDatabase::close(bool keepAsIs)
{
    if (!m_db)
        return;
    // A file we could not read is not ours to touch: no checkpoint into it on close.
    if (keepAsIs)
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_close_v2(m_db);
    // Makes isOpen() false and a second close(), such as the destructor's, a no-op.
    m_db = nullptr;
}

bool RecordDatabase::setAside(QString* reason)
{
    // A log without its record goes aside under the name the record would have: an empty file
    // stands in for the record, so that the two keep one name.
    struct stat st {};
    const QByteArray name = QFile::encodeName(m_path);
    if (::lstat(name.constData(), &st) != 0 && errno == ENOENT) {
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd >= 0)
            ::close(fd);
    }
    // Its log belongs with it.
    const DurableFile::SetAside aside = DurableFile::setAside(m_path, {QStringLiteral("-wal"), QStringLiteral("-shm")});
    if (aside.path.isEmpty()) {
        *reason = aside.error;
        m_kind = ErrorKind::other;
    }
    return !aside.path.isEmpty();
}

} // namespace klb
