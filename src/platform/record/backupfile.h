#pragma once

#include <QString>

namespace klb {

// One backup of the record, to be brought back: read without a change to it,
// and copied into the record's place.
class BackupFile final {
public:
    // The knocks in the backup at path, or -1 (and why) when it is not a
    // whole practice record of a schema this build reads.
    static qint64 total(const QString& path, QString* reason);

    // Copies the backup beside the record (the backup stays), sets the record
    // and its log aside as DurableFile::setAside does, and renames the copy
    // into the record's place. The set-aside name, or "" (and why) when
    // nothing changed.
    static QString putInPlace(const QString& backup, const QString& record, QString* reason);
};

} // namespace klb
