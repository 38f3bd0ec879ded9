#include "recordbackup.h"

#include "backuprotation.h"
#include "durablefile.h"
#include "recorddatabase.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace klb {

namespace {

const QRegularExpression& backupName()
{
    static const QRegularExpression name(
        QStringLiteral(R"(^(?:practice-record-(\d{4}-\d{2}-\d{2})\.sqlite|preferences-(\d{4}-\d{2}-\d{2})\.json)$)"));
    return name;
}

// What DurableFile leaves of one of ours when the process is killed before its rename.
const QRegularExpression& temporaryName()
{
    static const QRegularExpression name(
        QStringLiteral(R"(^(?:practice-record-\d{4}-\d{2}-\d{2}\.sqlite|practice-record-schema-\d+\.sqlite|)"
                       R"(preferences-\d{4}-\d{2}-\d{2}\.json)\.tmp-[A-Za-z0-9]{6}$)"));
    return name;
}

// A backup being written is younger than this; an older temporary one was given up.
constexpr qint64 staleAfterSeconds = qint64{24} * 3600;

} // namespace

QString RecordBackup::directoryOf(const QString& recordPath)
{
    return QFileInfo(recordPath).absolutePath() + QStringLiteral("/backups");
}

QString RecordBackup::recordFile(const QString& directory, QDate day)
{
    return directory + QStringLiteral("/practice-record-") + day.toString(Qt::ISODate) + QStringLiteral(".sqlite");
}

QString RecordBackup::preferenceFile(const QString& directory, QDate day)
{
    return directory + QStringLiteral("/preferences-") + day.toString(Qt::ISODate) + QStringLiteral(".json");
}

QList<QDate> RecordBackup::days(const QString& directory)
{
    QList<QDate> out;
    const QStringList names = QDir(directory).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        const QRegularExpressionMatch match = backupName().match(name);
        if (!match.hasMatch())
            continue;
        const QDate day =
            QDate::fromString(match.captured(1).isEmpty() ? match.captured(2) : match.captured(1), Qt::ISODate);
        if (day.isValid() && !out.contains(day))
            out << day;
    }
    return out;
}

QString RecordBackup::make(RecordDatabase& db, const QString& recordPath, const QString& preferencePath, QDate day)
{
    const QString directory = directoryOf(recordPath);
    if (QString error = DurableFile::makePrivateDirectory(directory); !error.isEmpty())
        return error;
    const QString record = recordFile(directory, day);
    if (!QFileInfo::exists(record)) {
        QString error = DurableFile::writeWith(record, [&db](const QString& temporary) {
            QString reason;
            return db.copyTo(temporary, &reason) ? QString() : reason;
        });
        if (!error.isEmpty())
            return error;
    }
    const QString preferences = preferenceFile(directory, day);
    if (!preferencePath.isEmpty() && QFileInfo::exists(preferencePath) && !QFileInfo::exists(preferences)) {
        // The preference file is only ever replaced whole, by a rename: what is read is one version of it.
        QFile file(preferencePath);
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("cannot read %1: %2").arg(preferencePath, file.errorString());
        if (QString error = DurableFile::writePrivate(preferences, file.readAll()); !error.isEmpty())
            return error;
    }
    QString error;
    const QList<QDate> expired = BackupRotation::expired(days(directory), day);
    for (const QDate& old : expired) {
        for (const QString& path : {recordFile(directory, old), preferenceFile(directory, old)}) {
            QFile file(path);
            if (file.exists() && !file.remove() && error.isEmpty())
                error = QStringLiteral("cannot remove %1: %2").arg(path, file.errorString());
        }
    }
    if (QString stale = removeStale(directory); error.isEmpty())
        error = stale;
    return error;
}

QString RecordBackup::removeStale(const QString& directory)
{
    QString error;
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QFileInfoList entries = QDir(directory).entryInfoList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo& entry : entries) {
        // Never through a link: only a file of ours, by its own name, is removed.
        if (entry.isSymLink() || !temporaryName().match(entry.fileName()).hasMatch() ||
            entry.lastModified().secsTo(now) < staleAfterSeconds)
            continue;
        QFile file(entry.absoluteFilePath());
        if (!file.remove() && error.isEmpty())
            error = QStringLiteral("cannot remove %1: %2").arg(entry.absoluteFilePath(), file.errorString());
    }
    return error;
}

} // namespace klb
