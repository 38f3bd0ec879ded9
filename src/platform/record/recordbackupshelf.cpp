#include "recordbackupshelf.h"

#include "backupfile.h"
#include "console.h"
#include "creditdata.h"
#include "preferencefile.h"
#include "recordbackup.h"
#include "sqliterecord.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonValue>

#include <algorithm>
#include <memory>

namespace klb {

namespace {

// A preference file is a few dozen bytes; anything far bigger is not one.
constexpr qint64 maxPreferenceBytes = 1 << 20;

} // namespace

RecordBackupShelf::RecordBackupShelf(SqliteRecord& record, PreferenceSlot& preferences, QObject* parent)
    : BackupShelf(parent)
    , m_record(record)
    , m_preferences(preferences)
    , m_directory(RecordBackup::directoryOf(record.filePath()))
{
    m_pool.setMaxThreadCount(1);
    connect(&m_record, &SqliteRecord::restoreDone, this, &RecordBackupShelf::recordRestored);
}

RecordBackupShelf::~RecordBackupShelf()
{
    m_pool.waitForDone();
}

void RecordBackupShelf::list()
{
    m_pool.start([this] {
        QList<QDate> days = RecordBackup::days(m_directory);
        std::sort(days.begin(), days.end(), std::greater<>());
        auto backups = std::make_shared<QList<Backup>>();
        for (const QDate& day : std::as_const(days)) {
            QString ignored;
            backups->append({.day = day,
                             .total = BackupFile::total(RecordBackup::recordFile(m_directory, day), &ignored),
                             .hasMerit = QFileInfo::exists(RecordBackup::preferenceFile(m_directory, day))});
        }
        QMetaObject::invokeMethod(
            this, [this, backups] { emit listed(*backups); }, Qt::QueuedConnection);
    });
}

std::optional<qint64> RecordBackupShelf::creditIn(const QString& path, QString* reason)
{
    if (QFileInfo(path).size() > maxPreferenceBytes) {
        *reason = QStringLiteral("too big for a preference file");
        return std::nullopt;
    }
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

void RecordBackupShelf::restore(QDate day, bool withMerit)
{
    if (m_restoring) {
        QMetaObject::invokeMethod(
            this, [this, day, withMerit] { emit restored(day, withMerit, ErrorKind::busy); }, Qt::QueuedConnection);
        return;
    }
    m_restoring = Restoring{.day = day, .withMerit = withMerit};
    if (!withMerit) {
        restoreRecord(*m_restoring);
        return;
    }
    // The merit's backup is read first: one that cannot be leaves the record as it is, too.
    m_pool.start([this, day] {
        QString reason;
        const std::optional<qint64> credit = creditIn(RecordBackup::preferenceFile(m_directory, day), &reason);
        QMetaObject::invokeMethod(
            this,
            [this, credit, reason] {
                if (!credit) {
                    const Restoring failed = *std::exchange(m_restoring, std::nullopt);
                    Console::line(QStringLiteral("backups: cannot restore the merit's backup: %1").arg(reason));
                    emit restored(failed.day, failed.withMerit, ErrorKind::damaged);
                    return;
                }
                m_restoring->credit = *credit;
                restoreRecord(*m_restoring);
            },
            Qt::QueuedConnection);
    });
}

void RecordBackupShelf::restoreRecord(const Restoring& restoring)
{
    m_record.restoreFrom(RecordBackup::recordFile(m_directory, restoring.day));
}

void RecordBackupShelf::recordRestored(ErrorKind error)
{
    if (!m_restoring)
        return;
    const Restoring done = *std::exchange(m_restoring, std::nullopt);
    if (error == ErrorKind::none && done.withMerit)
        CreditData::set(m_preferences, done.credit);
    emit restored(done.day, done.withMerit, error);
}

} // namespace klb
