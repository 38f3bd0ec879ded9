/*
 * Persists knocks to an SQLite file from one background thread, which does the opening, reading
 * and writing. Callers change the queue or a flag under m_mutex and wake the thread; run() takes
 * the whole queue, writes it in one transaction and puts it back if that fails. Callbacks run on
 * that thread with the mutex released. While the file is unreadable, knocks gather in memory until
 * a new record is asked for. The destructor stops the thread, joins it and then closes the
 * database.
 */
#include "recordwriter.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

namespace klb {

namespace {

using namespace std::chrono_literals;

// How long a failing write waits before it tries again.
constexpr auto retryAfter = 1s;

QString errorOf(sqlite3* db)
{
    // sqlite3_open_v2 leaves the handle null when it cannot allocate one.
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("out of memory");
}

bool exec(sqlite3* db, const char* sql, QString* reason)
{
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK)
        return true;
    *reason = errorOf(db);
    return false;
}

// The first integer of a one-row query, or -1.
qint64 single(sqlite3* db, const char* sql, QString* reason)
{
    sqlite3_stmt* stmt = nullptr;
    qint64 value = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        value = sqlite3_column_int64(stmt, 0);
    else
        *reason = errorOf(db);
    sqlite3_finalize(stmt);
    return value;
}

} // namespace

RecordWriter::RecordWriter(QString path, Callbacks callbacks)
    : m_path(std::move(path))
    , m_callbacks(std::move(callbacks))
{
}

RecordWriter::~RecordWriter()
{
    {
        std::lock_guard lock(m_mutex);
        // Set under the mutex, so the thread cannot check it and then miss the wake-up just before
        // it waits.
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    closeDb(false);
}

void RecordWriter::start()
{
    if (!m_thread.joinable())
        m_thread = std::thread([this] { run(); });
}

void RecordWriter::add(QDate day, int hour)
{
    {
        std::lock_guard lock(m_mutex);
        // Knocks of the same day and hour share one entry, so the queue grows with the hours that
        // pass, not with the knocks.
        ++m_pending.knocks[{day, hour}];
    }
    m_wake.notify_one();
}

void RecordWriter::clear()
{
    {
        std::lock_guard lock(m_mutex);
        // Knocks queued before the clear go with it; later ones are inserted after the DELETE in
        // the same transaction.
        m_pending.knocks.clear();
        m_pending.clear = true;
    }
    m_wake.notify_one();
}

void RecordWriter::setAsideAndStartNew()
{
    {
        std::lock_guard lock(m_mutex);
        m_startNew = true;
    }
    m_wake.notify_one();
}

void RecordWriter::flush()
{
    std::unique_lock lock(m_mutex);
    // Without a thread nobody would ever signal m_idle.
    if (!m_thread.joinable())
        return;
    // Unreadable and failing count as settled, because the queue may then not empty for a long
    // time.
    m_idle.wait(lock, [this] {
        return m_stop || (m_opened && !m_busy && !m_startNew &&
                          (m_unreadable || m_failing || (m_pending.knocks.empty() && !m_pending.clear)));
    });
}

// Each pass opens and reads, writes one batch, waits, or leaves. The mutex is released around
// database work and callbacks, so flags and queue can have changed once it is taken again.
void RecordWriter::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        const bool hasWork = !m_pending.knocks.empty() || m_pending.clear;
        // Opened once at start; again only to write, or on request.
        if (!m_db && (m_startNew || (!m_unreadable && (!m_opened || hasWork)))) {
            const bool startNew = m_startNew;
            // Taken before the attempt: if the stop arrives during it, this stays false and queued
            // work gets one more try.
            const bool stopping = m_stop;
            m_busy = true;
            lock.unlock();
            QString reason;
            RecordTally tally;
            Outcome outcome = Outcome::unwritable;
            // The old file must be out of the way before a new one is opened; if the rename fails,
            // it stays unreadable in its place.
            if (startNew && !setAside(&reason))
                outcome = Outcome::unreadable;
            else if (open(&reason, &outcome) && read(&tally, &reason, &outcome))
                outcome = Outcome::read;
            if (outcome != Outcome::read)
                closeDb(outcome == Outcome::unreadable);
            else if (m_callbacks.loaded)
                m_callbacks.loaded(std::move(tally));
            report(outcome, reason);
            lock.lock();
            m_busy = false;
            m_opened = true;
            // A request that came in during this pass stays set for the next one.
            if (startNew)
                m_startNew = false;
            m_unreadable = outcome == Outcome::unreadable;
            m_failing = outcome == Outcome::unwritable;
            m_idle.notify_all();
            // New knocks do notify, but the predicate holds the thread for the full pause, so fast
            // knocking does not become fast retrying. A stop ends the pause early.
            if (m_failing && !m_stop)
                m_wake.wait_for(lock, retryAfter, [this] { return m_stop; });
            // Quitting: one last try for the knocks still waiting, then they are given up.
            if (m_stop && !m_db && (stopping || m_unreadable || (m_pending.knocks.empty() && !m_pending.clear)))
                break;
            continue;
        }
        // With the database open, queued work is still written before the thread leaves.
        if (m_stop && (!hasWork || !m_db))
            break;
        if (!m_db || !hasWork) {
            // No predicate is needed: after any wake-up, even a spurious one, the loop looks at
            // the state again.
            m_wake.wait(lock);
            continue;
        }
        Work work = std::move(m_pending);
        // Moving leaves the clear flag as it was; without this reset the next pass would delete
        // the record again.
        m_pending = {};
        const bool stopping = m_stop;
        m_busy = true;
        lock.unlock();
        QString reason;
        const bool written = write(work, &reason);
        lock.lock();
        m_busy = false;
        if (written) {
            if (m_failing) {
                m_failing = false;
                lock.unlock();
                report(Outcome::writing, {});
                lock.lock();
            }
        } else {
            // Back in line ahead of what came meanwhile, unless a clear since has dropped it.
            if (!m_pending.clear) {
                // Added, not assigned: 3 knocks that failed and 2 queued since for the same hour
                // become 5.
                for (const auto& [key, knocks] : work.knocks)
                    m_pending.knocks[key] += knocks;
                // What is queued now came after this batch's clear, so the flag can go back
                // without losing any of it.
                m_pending.clear = work.clear;
            }
            // A row of failures is reported once, at its start.
            const bool first = !m_failing;
            m_failing = true;
            if (first) {
                lock.unlock();
                report(Outcome::unwritable, reason);
                lock.lock();
            }
        }
        m_idle.notify_all();
        if (!written && !m_stop)
            m_wake.wait_for(lock, retryAfter, [this] { return m_stop; });
        // This batch was already tried with the stop set, so its knocks are given up.
        if (!written && stopping)
            break;
    }
    m_opened = true;
    m_idle.notify_all();
}

// outcome is set ahead of each step to what a failure there would mean: unreadable leaves the
// existing file alone, unwritable lets run() try again.
bool RecordWriter::open(QString* reason, Outcome* outcome)
{
    const QFileInfo info(m_path);
    *outcome = Outcome::unreadable;
    // exists() is false for a link whose target is gone. isSymLink() catches it, so that reading
    // fails below instead of a new file being created at the target.
    if (info.exists() || info.isSymLink()) {
        QFile file(m_path);
        if (info.isDir()) {
            *reason = QStringLiteral("a directory stands in its place");
            return false;
        }
        if (!file.open(QIODevice::ReadOnly)) {
            *reason = file.errorString();
            return false;
        }
        const QByteArray header = file.read(16);
        // The literal's 15 characters and its closing null make the 16 bytes. An empty file
        // passes, as SQLite takes it for a new database.
        if (!header.isEmpty() && header != QByteArray("SQLite format 3", 16)) {
            *reason = QStringLiteral("not an SQLite database");
            return false;
        }
    } else {
        *outcome = Outcome::unwritable;
        if (!QDir().mkpath(info.absolutePath())) {
            *reason = QStringLiteral("cannot create %1").arg(info.absolutePath());
            return false;
        }
    }
    // If a file found above vanishes before this, the open fails rather than quietly starting an
    // empty record.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (info.exists() ? 0 : SQLITE_OPEN_CREATE);
    // Even a failed open can leave a handle, which errorOf() reads and run() closes.
    if (sqlite3_open_v2(QFile::encodeName(m_path).constData(), &m_db, flags, nullptr) != SQLITE_OK) {
        *reason = errorOf(m_db);
        return false;
    }
    sqlite3_extended_result_codes(m_db, 1);
    // A small page cache: the whole record is read once, then only appended to.
    exec(m_db, "PRAGMA cache_size=-256", reason);
    *outcome = Outcome::unreadable;
    // SQLite may put off reading the file until the first query, so damage can first show here.
    const qint64 version = single(m_db, "PRAGMA user_version", reason);
    if (version < 0)
        return false;
    if (version > schemaVersion) {
        *reason = QStringLiteral("written by a newer version (schema %1)").arg(version);
        return false;
    }
    if (version == 0) {
        // Version 0 fits a new database but also a foreign one that never set it; having any table
        // tells them apart. A count of -1 means the query failed and reason is already filled.
        const qint64 tables = single(m_db, "SELECT count(*) FROM sqlite_master", reason);
        if (tables != 0) {
            if (tables > 0)
                *reason = QStringLiteral("not a practice record");
            return false;
        }
        // A new file: the first schema. Later versions migrate from user_version here.
        *outcome = Outcome::unwritable;
        // Table and version are committed together. A kill between them would otherwise leave a
        // table at version 0, which the check above refuses on every later start.
        if (!exec(m_db,
                  "BEGIN IMMEDIATE;"
                  "CREATE TABLE knocks (day TEXT NOT NULL, hour INTEGER NOT NULL CHECK (hour BETWEEN 0 AND 23),"
                  " count INTEGER NOT NULL, PRIMARY KEY (day, hour)) WITHOUT ROWID;"
                  "PRAGMA user_version = 1;"
                  "COMMIT;",
                  reason)) {
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
            return false;
        }
    }
    // Readers never wait for the writer, and a commit is one append to the log:
    // it survives the process being killed, if not a power cut.
    QString ignored;
    // A refusal is ignored, since the record also works in the journal mode the file already has.
    exec(m_db, "PRAGMA journal_mode=WAL", &ignored);
    exec(m_db, "PRAGMA synchronous=NORMAL", &ignored);
    return true;
}

bool RecordWriter::read(RecordTally* tally, QString* reason, Outcome* outcome)
{
    *outcome = Outcome::unreadable;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(m_db, "SELECT day, hour, count FROM knocks", -1, &stmt, nullptr) != SQLITE_OK) {
        *reason = errorOf(m_db);
        return false;
    }
    int rc;
    QDate lastDay;
    QByteArray lastText;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        const int size = sqlite3_column_bytes(stmt, 0);
        // Rows come in day order: parse each day once.
        if (lastText != QByteArrayView(text, size)) {
            // A real copy, because SQLite's text pointer is valid only until the next step.
            lastText = QByteArray(text, size);
            lastDay = QDate::fromString(QString::fromLatin1(lastText), Qt::ISODate);
        }
        // A row whose day does not parse is left out, and the rest still counts.
        if (lastDay.isValid())
            tally->add(lastDay, sqlite3_column_int(stmt, 1), sqlite3_column_int64(stmt, 2));
    }
    sqlite3_finalize(stmt);
    // Anything else means the rows broke off early, and a partial tally must not pass for the
    // whole record.
    if (rc != SQLITE_DONE) {
        *reason = errorOf(m_db);
        return false;
    }
    return true;
}

// All or nothing: after a failure run() queues the same work again, which would count knocks twice
// if part of it had stayed.
bool RecordWriter::write(const Work& work, QString* reason)
{
    // IMMEDIATE takes the write lock now, so a competing writer shows before anything is changed.
    if (!exec(m_db, "BEGIN IMMEDIATE", reason))
        return false;
    bool ok = !work.clear || exec(m_db, "DELETE FROM knocks", reason);
    sqlite3_stmt* stmt = nullptr;
    if (ok && !work.knocks.empty()) {
        // A stored count of 7 and a batch of 3 give 10; an hour without a row gets one.
        ok = sqlite3_prepare_v2(m_db,
                                "INSERT INTO knocks (day, hour, count) VALUES (?1, ?2, ?3)"
                                " ON CONFLICT (day, hour) DO UPDATE SET count = count + excluded.count",
                                -1, &stmt, nullptr) == SQLITE_OK;
        for (auto it = work.knocks.begin(); ok && it != work.knocks.end(); ++it) {
            const QByteArray day = it->first.first.toString(Qt::ISODate).toLatin1();
            sqlite3_bind_text(stmt, 1, day.constData(), int(day.size()), SQLITE_TRANSIENT);
            sqlite3_bind_int(stmt, 2, it->first.second);
            sqlite3_bind_int64(stmt, 3, it->second);
            ok = sqlite3_step(stmt) == SQLITE_DONE;
            // A statement must be reset before new values can be bound to it.
            sqlite3_reset(stmt);
        }
        if (!ok)
            *reason = errorOf(m_db);
        sqlite3_finalize(stmt);
    }
    if (ok && exec(m_db, "COMMIT", reason))
        return true;
    // A failed COMMIT can leave the transaction open, and the next BEGIN would then fail.
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

void RecordWriter::closeDb(bool keepAsIs)
{
    if (!m_db)
        return;
    // A file we could not read is not ours to touch: no checkpoint into it on close.
    if (keepAsIs)
        sqlite3_db_config(m_db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    sqlite3_close_v2(m_db);
    // Null is how run() knows that it has to open again.
    m_db = nullptr;
}

// Called while m_db is null, so no handle of this writer still has the file open under its old
// name.
bool RecordWriter::setAside(QString* reason)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target = m_path + QStringLiteral(".unreadable-") + stamp;
    // A second file set aside within the same second ends in -2, the next in -3.
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = m_path + QStringLiteral(".unreadable-%1-%2").arg(stamp).arg(n);
    if (!QFile::rename(m_path, target) && !QDir().rename(m_path, target)) {
        *reason = QStringLiteral("cannot rename it to %1").arg(target);
        return false;
    }
    // Its log belongs with it.
    for (const char* suffix : {"-wal", "-shm"}) {
        // Left behind, these would lie beside the new database under the very names it uses for
        // its own log.
        const QString side = m_path + QLatin1String(suffix);
        if (QFileInfo::exists(side))
            QFile::rename(side, target + QLatin1String(suffix));
    }
    return true;
}

void RecordWriter::report(Outcome outcome, const QString& reason)
{
    if (m_callbacks.outcome)
        m_callbacks.outcome(outcome, reason);
}

} // namespace klb
