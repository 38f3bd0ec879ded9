#include "recordbackupshelf.h"

#include "backupfile.h"
#include "backupnames.h"
#include "console.h"
#include "creditdata.h"
#include "durablefile.h"
#include "mailbox.h"
#include "preferencefile.h"
#include "recordbackup.h"
#include "sqliterecord.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <memory>
#include <unistd.h>

namespace klb {

RecordBackupShelf::RecordBackupShelf(SqliteRecord& record, PreferenceSlot& preferences, QObject* parent)
    : BackupShelf(parent)
    , m_record(record)
    , m_preferences(preferences)
    , m_directory(RecordBackup::directoryOf(record.filePath()))
    , m_replies(new Mailbox(this))
{
    m_pool.setMaxThreadCount(1);
    connect(&m_record, &SqliteRecord::restoreDone, this, &RecordBackupShelf::recordRestored);
}

RecordBackupShelf::~RecordBackupShelf()
{
    // Its jobs open nothing that can wait: each ends by itself.
    m_pool.waitForDone();
}

void RecordBackupShelf::list(int from)
{
    m_jobs.post([this, from, record = m_record.filePath()] {
        const QList<Backup> all = BackupNames::all(m_directory, record);
        auto page = std::make_shared<QList<Backup>>(all.mid(qBound(0, from, int(all.size())), pageSize));
        for (Backup& backup : *page)
            BackupNames::readDetails(backup);
        const bool more = from + pageSize < all.size();
        m_replies->post([this, page, from, more] { emit listed(*page, from, more); });
    });
}

void RecordBackupShelf::lookForLeftovers()
{
    if (std::exchange(m_looked, true))
        return;
    m_tidying = true;
    m_jobs.post([this, record = m_record.filePath()] {
        const int found = BackupNames::tidyLeftovers(m_directory, record);
        m_replies->post([this, found] {
            m_tidying = false;
            if (found == 0)
                return;
            Console::line(QStringLiteral("practice record: %1 copy(ies) that an interrupted restore left are "
                                         "kept in %2 and listed with the backups")
                              .arg(found)
                              .arg(m_directory));
            emit leftoversFound(found);
        });
    });
}

std::optional<qint64> RecordBackupShelf::creditIn(const QString& path, QString* reason)
{
    // Looked at without waiting first: a FIFO or a device in its place is refused, never opened for reading.
    if (const QByteArray bytes = BackupFile::readRegular(path, BackupFile::maxPreferenceBytes, reason); bytes.isNull())
        return std::nullopt;
    // Read as the store reads its own file, never written.
    PreferenceFile copy(path);
    try {
        copy.load();
    } catch (const PreferenceError& error) {
        *reason = QString::fromStdString(error.what());
        return std::nullopt;
    }
    const std::optional<QJsonValue> credit = copy.value(QStringLiteral("credit"));
    if (!credit)
        return 0; // as the store reads a missing entry
    // toInteger() falls back to its default for anything but a whole number.
    if (credit->toInteger(0) != credit->toInteger(1) || credit->toInteger(0) < 0) {
        *reason = QStringLiteral("\"credit\" does not hold a count");
        return std::nullopt;
    }
    return credit->toInteger(0);
}

void RecordBackupShelf::restore(const Backup& backup, bool withMerit)
{
    if (m_restoring) {
        QMetaObject::invokeMethod(
            this, [this, backup, withMerit] { emit restored(backup, withMerit, ErrorKind::busy); },
            Qt::QueuedConnection);
        return;
    }
    m_restoring = Restoring{.backup = backup, .withMerit = withMerit, .credit = 0, .current = std::nullopt};
    // From memory, at once: the merit as the window shows it.
    if (const QFuture<qint64> current = CreditData::load(m_preferences);
        current.isFinished() && !current.isCanceled()) {
        try {
            m_restoring->current = current.result();
        } catch (const PreferenceError&) {
            // Said by the store; there is no merit to keep then.
        }
    }
    // Never while leftovers are tidied: that looks at the record's second names, which a restore makes.
    if (!withMerit && !m_tidying) {
        m_record.restoreFrom(backup.file);
        return;
    }
    // Through the pool, so behind any tidying; the merit's backup is read first: one that cannot be
    // leaves the record as it is, too.
    m_jobs.post([this, file = backup.file, withMerit] {
        QString reason;
        const std::optional<qint64> credit =
            withMerit ? creditIn(RecordBackup::meritFileOf(file), &reason) : std::optional<qint64>(0);
        m_replies->post([this, credit, reason] {
            if (!credit) {
                Console::line(QStringLiteral("backups: cannot restore the merit's backup: %1").arg(reason));
                finish(ErrorKind::damaged);
                return;
            }
            m_restoring->credit = *credit;
            m_record.restoreFrom(m_restoring->backup.file);
        });
    });
}

void RecordBackupShelf::recordRestored(const QString& keptAs, ErrorKind error)
{
    if (!m_restoring)
        return;
    if (error != ErrorKind::none || !m_restoring->current || !keptAs.startsWith(m_directory + u'/')) {
        finish(error);
        return;
    }
    // The merit it replaces is kept beside the record it replaced, before it changes.
    const QByteArray merit =
        QJsonDocument(QJsonObject{{QStringLiteral("koulingban.credit"), *m_restoring->current}}).toJson();
    m_jobs.post([this, file = RecordBackup::meritFileOf(keptAs), merit] {
        const QString kept = DurableFile::writePrivate(file, merit);
        m_replies->post([this, kept] {
            if (!kept.isEmpty() && m_restoring->withMerit) {
                Console::line(QStringLiteral("practice record: cannot keep the merit before the restore (%1); "
                                             "the merit stays as it is")
                                  .arg(kept));
                m_restoring->withMerit = false;
            }
            finish(ErrorKind::none);
        });
    });
}

void RecordBackupShelf::finish(ErrorKind error)
{
    const Restoring done = *std::exchange(m_restoring, std::nullopt);
    if (error == ErrorKind::none && done.withMerit)
        CreditData::set(m_preferences, done.credit);
    emit restored(done.backup, done.withMerit, error);
}

} // namespace klb
