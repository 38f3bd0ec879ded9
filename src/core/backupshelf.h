#pragma once

#include "errorkind.h"

#include <QDate>
#include <QList>
#include <QObject>
#include <QString>

namespace klb {

// The daily backups of the record and the merit, to bring one of them back.
// Both calls return at once; their answers come as signals on the UI thread.
class BackupShelf : public QObject {
    Q_OBJECT

public:
    struct Backup {
        QDate day;
        // The record's knocks in it; -1 when it cannot be read.
        qint64 total = -1;
        // Whether the merit of that day was backed up too.
        bool hasMerit = false;
    };

    using QObject::QObject;

    // Looks at every backup; listed() brings them, newest first.
    virtual void list() = 0;
    // Makes the backup of day the record, the current one set aside under a
    // new name, and with withMerit also brings back that day's merit.
    virtual void restore(QDate day, bool withMerit) = 0;

signals:
    void listed(const QList<klb::BackupShelf::Backup>& backups);
    // none when done, else why not (the console has the detail); nothing changed then.
    void restored(QDate day, bool withMerit, klb::ErrorKind error);
};

} // namespace klb
