#include "recordbackup.h"

#include "backuprotation.h"
#include "durablefile.h"
#include "recorddatabase.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace klb {

namespace {

// Names are matched by hand: a regular expression here would load and compile PCRE in every
// session's first backup, for two fixed patterns.
bool digits(QStringView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// "NNNN-NN-NN", as the backups are named.
bool dayShaped(QStringView text)
{
    return text.size() == 10 && text[4] == u'-' && text[7] == u'-' && digits(text.mid(0, 4)) &&
           digits(text.mid(5, 2)) && digits(text.mid(8, 2));
}

// The middle of name between prefix and suffix, or a null view.
QStringView between(QStringView name, QStringView prefix, QStringView suffix)
{
    if (name.size() <= prefix.size() + suffix.size() || !name.startsWith(prefix) || !name.endsWith(suffix))
        return {};
    return name.mid(prefix.size(), name.size() - prefix.size() - suffix.size());
}

// The day part of a backup's name, or a null view for any other name.
QStringView backupDayText(QStringView name)
{
    QStringView day = between(name, u"practice-record-", u".sqlite");
    if (day.isNull())
        day = between(name, u"preferences-", u".json");
    return dayShaped(day) ? day : QStringView();
}

// What DurableFile leaves of one of ours when the process is killed before its rename.
bool isOurTemporary(QStringView name)
{
    constexpr QStringView marker = u".tmp-";
    const qsizetype at = name.lastIndexOf(marker);
    if (at < 0)
        return false;
    const QStringView tag = name.mid(at + marker.size());
    const bool tagOk = tag.size() == 6 && std::all_of(tag.begin(), tag.end(), [](QChar c) {
                           return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
                       });
    const QStringView file = name.left(at);
    return tagOk && (!backupDayText(file).isNull() || digits(between(file, u"practice-record-schema-", u".sqlite")));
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
        const QStringView text = backupDayText(name);
        const QDate day = text.isNull() ? QDate() : QDate::fromString(text.toString(), Qt::ISODate);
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
        if (entry.isSymLink() || !isOurTemporary(entry.fileName()) ||
            entry.lastModified().secsTo(now) < staleAfterSeconds)
            continue;
        QFile file(entry.absoluteFilePath());
        if (!file.remove() && error.isEmpty())
            error = QStringLiteral("cannot remove %1: %2").arg(entry.absoluteFilePath(), file.errorString());
    }
    return error;
}

} // namespace klb
