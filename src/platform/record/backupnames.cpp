/*
 * Lists the kept copies of the record from directory names alone, and clears up after restores
 * that were cut short. A name becomes an entry when its tag parses as a time; the knock total and
 * merit flag stay unset until readDetails opens that one file. tidyLeftovers goes through the same
 * list to drop second names that are still the record itself, then gives whole temporary copies a
 * name that the list shows as interrupted.
 */
#include "backupnames.h"

#include "backupfile.h"
#include "durablefile.h"
#include "recordbackup.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace klb {

namespace {

using Kind = BackupShelf::Backup::Kind;

constexpr QStringView stampFormat = u"yyyyMMdd-HHmmss";

// The time in a tag "yyyyMMdd-HHmmss[-n]", or an invalid one.
QDateTime stampOf(QStringView tag)
{
    // Fifteen characters are the stamp itself; after them only a dash may follow, and what comes
    // behind the dash is not checked. So stamp-2 passes, and so does stamp-wal.
    if (tag.size() < 15 || (tag.size() > 15 && tag[15] != u'-'))
        return {};
    return QDateTime::fromString(tag.left(15).toString(), stampFormat);
}

QStringView between(QStringView name, QStringView prefix, QStringView suffix)
{
    // The middle must hold at least one character, which also keeps prefix and suffix from
    // overlapping in a short name.
    if (name.size() <= prefix.size() + suffix.size() || !name.startsWith(prefix) || !name.endsWith(suffix))
        return {};
    return name.mid(prefix.size(), name.size() - prefix.size() - suffix.size());
}

bool sameFile(const QString& a, const QString& b)
{
    // Hard links to one file share device and inode; the inode alone is unique only within one
    // file system. lstat compares a symbolic link as itself, not as its target.
    struct stat first {};
    struct stat second {};
    return ::lstat(QFile::encodeName(a).constData(), &first) == 0 &&
           ::lstat(QFile::encodeName(b).constData(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

// A name of a record set aside beside record, not its log.
bool isSetAside(const QString& name, const QString& prefix)
{
    // stampOf accepts any text after the dash, so the log files of a set-aside record have to be
    // excluded by their endings.
    return name.startsWith(prefix) && !name.endsWith(u"-wal") && !name.endsWith(u"-shm") && !name.endsWith(u"-journal");
}

BackupShelf::Backup entry(Kind kind, const QString& file, QDate day, const QDateTime& kept)
{
    BackupShelf::Backup backup;
    backup.kind = kind;
    backup.file = file;
    backup.day = day;
    backup.kept = kept;
    return backup;
}

} // namespace

QList<BackupShelf::Backup> BackupNames::all(const QString& directory, const QString& record)
{
    QList<BackupShelf::Backup> out;
    const QStringList names = QDir(directory).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const QString& name : names) {
        for (const auto& [kind, prefix] : {std::pair{Kind::beforeRestore, u"practice-record-before-restore-"},
                                           std::pair{Kind::interrupted, u"practice-record-interrupted-restore-"}}) {
            // A name that does not fit gives a null view, which stampOf turns into an invalid
            // time.
            if (const QDateTime kept = stampOf(between(name, prefix, u".sqlite")); kept.isValid())
                out.append(entry(kind, directory + u'/' + name, {}, kept));
        }
    }
    const QFileInfo recordInfo(record);
    const QString prefix = recordInfo.fileName() + QStringLiteral(".unreadable-");
    const QStringList beside = QDir(recordInfo.absolutePath()).entryList({prefix + u'*'}, QDir::Files | QDir::Hidden);
    for (const QString& name : beside) {
        if (const QDateTime kept = stampOf(QStringView(name).mid(prefix.size()));
            kept.isValid() && isSetAside(name, prefix))
            out.append(entry(Kind::setAside, recordInfo.absolutePath() + u'/' + name, {}, kept));
    }
    // The kinds in order, newest first in each; names break ties the same way.
    std::sort(out.begin(), out.end(), [](const BackupShelf::Backup& a, const BackupShelf::Backup& b) {
        if (a.kind != b.kind)
            return a.kind < b.kind;
        return a.kept != b.kept ? a.kept > b.kept : a.file > b.file;
    });
    // Daily entries carry no kept time, so they are sorted apart and appended last. tidyLeftovers
    // relies on that when it stops at the first one.
    QList<QDate> days = RecordBackup::days(directory);
    std::sort(days.begin(), days.end(), std::greater<>());
    for (const QDate& day : std::as_const(days))
        out.append(entry(Kind::daily, RecordBackup::recordFile(directory, day), day, {}));
    return out;
}

void BackupNames::readDetails(BackupShelf::Backup& backup)
{
    QString ignored;
    // A file that cannot be read as a record shows only as a total of -1; the reason is dropped.
    backup.total = BackupFile::total(backup.file, &ignored);
    backup.hasMerit = (backup.kind == Kind::daily || backup.kind == Kind::beforeRestore) &&
                      QFileInfo::exists(RecordBackup::meritFileOf(backup.file));
}

int BackupNames::tidyLeftovers(const QString& directory, const QString& record)
{
    const QFileInfo recordInfo(record);
    const QString data = recordInfo.absolutePath();
    // A restore killed before its rename: the record's second name is the record itself, not a keepsake.
    for (const BackupShelf::Backup& kept : all(directory, record)) {
        // Everything after the first daily entry is daily too.
        if (kept.kind == Kind::daily)
            break;
        // The second name is a hard link where possible, so before the rename it and the record
        // are one file. After a finished restore the record's name leads to the new file, the
        // inodes differ, and the old record is kept.
        if (kept.kind != Kind::interrupted && sameFile(kept.file, record)) {
            QFile::remove(kept.file);
            if (kept.kind == Kind::beforeRestore)
                QFile::remove(RecordBackup::meritFileOf(kept.file));
        }
    }
    int found = 0;
    const QString prefix = recordInfo.fileName() + QStringLiteral(".tmp-");
    const QFileInfoList copies = QDir(data).entryInfoList({prefix + u'*'}, QDir::Files | QDir::Hidden);
    for (const QFileInfo& copy : copies) {
        QString ignored;
        // The 6 is the length of what mkostemp puts in place of XXXXXX. The cheap name tests come
        // first, since total opens the copy and checks its pages.
        if (copy.isSymLink() || copy.fileName().size() != prefix.size() + 6 ||
            BackupFile::total(copy.absoluteFilePath(), &ignored) < 0)
            continue; // a copy cut off: nothing in it that its backup does not hold
        if (DurableFile::makePrivateDirectory(directory).isEmpty() == false)
            return found;
        // Stamped with the copy's last write, so the entry shows when the restore ran, not when it
        // was tidied.
        const QString stamp = copy.lastModified().toString(stampFormat);
        for (int attempt = 1; attempt < 100; ++attempt) {
            const QString name = RecordBackup::interruptedFile(
                directory, stamp + (attempt > 1 ? QStringLiteral("-%1").arg(attempt) : QString()));
            // link() never replaces: a name taken is tried again with the next number.
            if (::link(QFile::encodeName(copy.absoluteFilePath()).constData(), QFile::encodeName(name).constData()) ==
                0) {
                // The temporary name goes only after the link exists, so the data is never without
                // a name.
                QFile::remove(copy.absoluteFilePath());
                ++found;
                break;
            }
            // Any other error would meet the next number as well; the copy keeps its temporary
            // name and a later call can try again.
            if (errno != EEXIST)
                break;
        }
    }
    // Two directories changed: one gained the new names, the other lost the temporary ones.
    if (found > 0) {
        DurableFile::syncDirectory(directory);
        DurableFile::syncDirectory(data);
    }
    return found;
}

} // namespace klb
