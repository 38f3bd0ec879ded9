#include "recorddatabase.h"

#include "backupfile.h"
#include "durablefile.h"
#include "earliersittings.h"
#include "recordbackup.h"
#include "recordfilecheck.h"
#include "recordrows.h"
#include "systemerror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace klb {

namespace {

ErrorKind kindOf(sqlite3* db)
{
    if (!db)
        return ErrorKind::other;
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

// Says why in English (for the console) and in kind (for people).
void explain(sqlite3* db, QString* reason, ErrorKind* kind)
{
    *reason = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
    *kind = kindOf(db);
}

bool exec(sqlite3* db, const char* sql, QString* reason, ErrorKind* kind)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK)
        return true;
    explain(db, reason, kind);
    return false;
}

// The first integer of a one-row query, or -1.
qint64 single(sqlite3* db, const char* sql, QString* reason, ErrorKind* kind)
{
    sqlite3_stmt* stmt = nullptr;
    qint64 value = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        value = sqlite3_column_int64(stmt, 0);
    else
        explain(db, reason, kind);
    sqlite3_finalize(stmt);
    return value;
}

} // namespace

RecordDatabase::RecordDatabase(QString path)
    : m_path(std::move(path))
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
    explain(m_db, reason, &m_kind);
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
    // A small page cache: the whole record is read once, then only appended to.
    QString ignored;
    ErrorKind ignoredKind = ErrorKind::none;
    exec(m_db, "PRAGMA cache_size=-256", &ignored, &ignoredKind);
    const qint64 version = single(m_db, "PRAGMA user_version", reason, &m_kind);
    if (version < 0)
        return failed(reason);
    if (version > schemaVersion) {
        m_damaged = true;
        m_kind = ErrorKind::newerVersion;
        *reason = QStringLiteral("written by a newer version (schema %1)").arg(version);
        return false;
    }
    if (version == 0) {
        const qint64 tables = single(m_db, "SELECT count(*) FROM sqlite_master", reason, &m_kind);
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
        if (version < schemaVersion && !migrate(version, reason))
            return false;
    }
    // Readers never wait for the writer, and a commit is one append to the log:
    // it survives the process being killed, if not a power cut.
    exec(m_db, "PRAGMA journal_mode=WAL", &ignored, &ignoredKind);
    exec(m_db, "PRAGMA synchronous=NORMAL", &ignored, &ignoredKind);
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
    if (exec(m_db, sql.constData(), reason, &m_kind))
        return true;
    failed(reason);
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

bool RecordDatabase::migrate(qint64 from, QString* reason)
{
    // The file as the older release left it stays in backups/, whatever happens next.
    const QString directory = RecordBackup::directoryOf(m_path);
    if (QString error = DurableFile::makePrivateDirectory(directory); !error.isEmpty()) {
        *reason = error;
        m_kind = ErrorKind::noWritePermission;
        return false;
    }
    const QString kept = keepsakeName(directory, from);
    if (kept.isEmpty()) {
        *reason = QStringLiteral("no free name in %1 to keep the schema %2 file").arg(directory).arg(from);
        m_kind = ErrorKind::other;
        return false;
    }
    int systemError = 0;
    m_kind = ErrorKind::other;
    if (QString error = DurableFile::writeWith(
            kept,
            [this](const QString& temporary) {
                QString why;
                return copyTo(temporary, &why) ? QString() : why;
            },
            &systemError);
        !error.isEmpty()) {
        if (systemError != 0)
            m_kind = SystemError::kindOf(systemError, SystemError::Access::write);
        *reason = QStringLiteral("cannot keep the schema %1 file before upgrading it: %2").arg(from).arg(error);
        return false;
    }
    m_kept = kept;
    // Every step from the file's version to the latest, all in one transaction.
    const QByteArray steps = "BEGIN IMMEDIATE;" + RecordRows::upgradeStatements(from);
    const QByteArray commit = "PRAGMA user_version = " + QByteArray::number(schemaVersion) + "; COMMIT;";
    // The sittings an earlier build kept apart come in once, with the upgrade; their file stays as it was.
    const QList<SittingSummary> earlier =
        m_restored ? QList<SittingSummary>() : EarlierSittings::read(EarlierSittings::pathBeside(m_path));
    if (exec(m_db, steps.constData(), reason, &m_kind) && RecordRows::keepSittings(m_db, earlier)) {
        BackupFile::holdIfAsked("record-upgrade");
        if (exec(m_db, commit.constData(), reason, &m_kind))
            return true;
    }
    failed(reason);
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

// Each upgrade keeps its file under a name of its own (a restored old backup upgrades again),
// never over an earlier one; a retry in the same run rewrites the copy it made itself.
QString RecordDatabase::keepsakeName(const QString& directory, qint64 from) const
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

bool RecordDatabase::copyTo(const QString& path, QString* reason)
{
    sqlite3_stmt* stmt = nullptr;
    const QByteArray file = QFile::encodeName(path);
    bool ok = sqlite3_prepare_v2(m_db, "VACUUM INTO ?1", -1, &stmt, nullptr) == SQLITE_OK &&
              sqlite3_bind_text(stmt, 1, file.constData(), int(file.size()), SQLITE_TRANSIENT) == SQLITE_OK &&
              sqlite3_step(stmt) == SQLITE_DONE;
    if (!ok)
        explain(m_db, reason, &m_kind);
    sqlite3_finalize(stmt);
    return ok;
}

bool RecordDatabase::read(RecordContents* contents, QString* reason)
{
    m_damaged = false;
    *contents = {};
    return RecordRows::read(m_db, contents) || failed(reason);
}

bool RecordDatabase::write(const RecordBatch& batch, QString* reason)
{
    if (!exec(m_db, "BEGIN IMMEDIATE", reason, &m_kind))
        return false;
    if (RecordRows::write(m_db, batch)) {
        BackupFile::holdIfAsked("record-write");
        if (exec(m_db, "COMMIT", reason, &m_kind))
            return true;
    } else {
        explain(m_db, reason, &m_kind);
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
