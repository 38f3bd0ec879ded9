#pragma once

#include <QDate>
#include <QList>
#include <QString>

namespace klb {

class RecordDatabase;

// The daily backups in backups/ beside the record: a consistent copy of the
// record and of the preference file, named by the last day they hold, and the rotation
// that keeps a few of them. Only names of this pattern are ever removed.
class RecordBackup final {
public:
    static QString directoryOf(const QString& recordPath);
    static QString recordFile(const QString& directory, QDate day);
    static QString preferenceFile(const QString& directory, QDate day);
    // The record as it was before a restore replaced it, tag its time; and a
    // copy that an interrupted restore left beside the record.
    static QString beforeRestoreFile(const QString& directory, const QString& tag);
    static QString interruptedFile(const QString& directory, const QString& tag);
    // The merit kept with one of the record's files here.
    static QString meritFileOf(const QString& recordFile);
    // The days that have a backup of the record, of the preferences or both.
    static QList<QDate> days(const QString& directory);

    // Backs up the record as it stood at the end of its last day before today,
    // named for that day, and the preference file with it, unless that day has
    // a backup already or the record holds nothing before today; then removes
    // the backups the rotation no longer keeps and stale temporary files. ""
    // when done (or nothing to do), else why not.
    static QString make(RecordDatabase& db, const QString& recordPath, const QString& preferencePath, QDate today);
    // Removes the temporary files of backups given up more than a day ago
    // (the process was killed before it renamed them); nothing else.
    static QString removeStale(const QString& directory);
};

} // namespace klb
