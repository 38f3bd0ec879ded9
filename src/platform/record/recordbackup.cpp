#include "recordbackup.h"

#include "backupcut.h"
#include "backupfile.h"
#include "backuprotation.h"
#include "durablefile.h"
#include "recorddatabase.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <unistd.h>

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

QString RecordBackup::beforeRestoreFile(const QString& directory, const QString& tag)
{
    return directory + QStringLiteral("/practice-record-before-restore-") + tag + QStringLiteral(".sqlite");
}

QString RecordBackup::interruptedFile(const QString& directory, const QString& tag)
{
    return directory + QStringLiteral("/practice-record-interrupted-restore-") + tag + QStringLiteral(".sqlite");
}

QString RecordBackup::meritFileOf(const QString& recordFile)
{
    const QFileInfo info(recordFile);
    QString name = info.fileName();
    if (name.startsWith(u"practice-record-"))
        name.replace(0, int(qstrlen("practice-record-")), QStringLiteral("preferences-"));
    if (name.endsWith(u".sqlite"))
        name.chop(int(qstrlen(".sqlite")));
    return info.absolutePath() + u'/' + name + QStringLiteral(".json");
}

QList<QDate> RecordBackup::days(const QString& directory)
{
    // A set: thousands of names are no more than a few milliseconds.
    std::set<QDate> found;
    const QStringList names = QDir(directory).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        const QStringView text = backupDayText(name);
        const QDate day = text.isNull() ? QDate() : QDate::fromString(text.toString(), Qt::ISODate);
        if (day.isValid())
            found.insert(day);
    }
    return QList<QDate>(found.begin(), found.end());
}

QString RecordBackup::make(RecordDatabase& db, const QString& recordPath, const QString& preferencePath, QDate today)
{
    const QString directory = directoryOf(recordPath);
    if (QString error = DurableFile::makePrivateDirectory(directory); !error.isEmpty())
        return error;
    // Copied under today's name, cut to the days before today, then named for the last of them.
    QByteArray name = QFile::encodeName(recordFile(directory, today)) + ".tmp-XXXXXX";
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0)
        return QStringLiteral("cannot create a file in %1: %2")
            .arg(directory, QString::fromLocal8Bit(std::strerror(errno)));
    ::close(fd);
    const QString copy = QFile::decodeName(name);
    QString error;
    QDate last;
    if (db.copyTo(copy, &error))
        last = BackupCut::before(copy, today, &error);
    const QString record = last.isValid() ? recordFile(directory, last) : QString();
    if (!last.isValid() || QFileInfo::exists(record)) {
        QFile::remove(copy);
        if (!error.isEmpty())
            return error;
    } else {
        // Both copies at one moment, the merit's first: a record backup is the sign that its day is done.
        // A preference file that cannot be read is said, and the record is backed up all the same.
        if (!preferencePath.isEmpty() && QFileInfo::exists(preferencePath)) {
            const QByteArray bytes = BackupFile::readRegular(preferencePath, BackupFile::maxPreferenceBytes, &error);
            if (!bytes.isNull())
                error = DurableFile::writePrivate(preferenceFile(directory, last), bytes);
        }
        if (::rename(name.constData(), QFile::encodeName(record).constData()) != 0) {
            QFile::remove(preferenceFile(directory, last));
            error = QStringLiteral("cannot rename %1: %2").arg(copy, QString::fromLocal8Bit(std::strerror(errno)));
            QFile::remove(copy);
            return error;
        }
        if (QString synced = DurableFile::syncDirectory(directory); !synced.isEmpty())
            return synced;
    }
    const QList<QDate> expired = BackupRotation::expired(days(directory), today);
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
