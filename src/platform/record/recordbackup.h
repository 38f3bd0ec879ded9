#pragma once

#include <QDate>
#include <QList>
#include <QString>

namespace klb {

class RecordDatabase;

// The daily backups in backups/ beside the record: a consistent copy of the
// record and of the preference file, named by their day, and the rotation
// that keeps a few of them. Only names of this pattern are ever removed.
class RecordBackup final {
public:
    static QString directoryOf(const QString& recordPath);
    static QString recordFile(const QString& directory, QDate day);
    static QString preferenceFile(const QString& directory, QDate day);
    // The days that have a backup of the record, of the preferences or both.
    static QList<QDate> days(const QString& directory);

    // Backs up the record (and the preference file, when it exists) for day,
    // unless that day has a backup already, then removes the backups the
    // rotation no longer keeps and stale temporary files. "" when done, else why not.
    static QString make(RecordDatabase& db, const QString& recordPath, const QString& preferencePath, QDate day);
    // Removes the temporary files of backups given up more than a day ago
    // (the process was killed before it renamed them); nothing else.
    static QString removeStale(const QString& directory);
};

} // namespace klb
