#pragma once

#include "backupshelf.h"

#include <QList>
#include <QString>

namespace klb {

// What the backup shelf lists, found by name alone (a directory of thousands
// is read in milliseconds), its details read only for the entries shown.
class BackupNames final {
public:
    // Every backup in directory and every record set aside beside record, in
    // the shelf's order, none of them opened.
    static QList<BackupShelf::Backup> all(const QString& directory, const QString& record);
    // The knocks in it and whether its merit was kept.
    static void readDetails(BackupShelf::Backup& backup);
    // Puts the whole copies that interrupted restores left beside the record
    // into directory under a plain name, and drops the second name an
    // interrupted restore gave the record itself. How many copies it found.
    static int tidyLeftovers(const QString& directory, const QString& record);
};

} // namespace klb
