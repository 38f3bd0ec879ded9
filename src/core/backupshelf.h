#pragma once

#include "errorkind.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

namespace klb {

// The backups of the record and the merit, to bring one of them back. Every
// call returns at once; the answers come as signals on the UI thread.
class BackupShelf : public QObject {
    Q_OBJECT

public:
    struct Backup {
        enum class Kind {
            beforeRestore, // the record (and merit) a restore replaced
            interrupted,   // the copy a restore cut short left behind
            setAside,      // a record once set aside as unreadable
            daily,         // the day's backup
        };
        Kind kind = Kind::daily;
        // Which one, for restore().
        QString file;
        // The last day a daily backup holds.
        QDate day;
        // When the others were kept.
        QDateTime kept;
        // The record's knocks in it; -1 when it cannot be read.
        qint64 total = -1;
        // Whether the merit was kept with it.
        bool hasMerit = false;
    };

    // At most this many are listed at a time.
    static constexpr int pageSize = 20;

    using QObject::QObject;

    // Lists up to pageSize backups from the from-th on: the records kept
    // before restores, then what interrupted restores and set-asides left,
    // then the daily ones; newest first in each.
    virtual void list(int from) = 0;
    // Looks, once a run, for what a restore cut short left behind.
    virtual void lookForLeftovers() = 0;
    // Makes the backup the record, the current one kept as the record before
    // the restore, and with withMerit also brings back its merit.
    virtual void restore(const Backup& backup, bool withMerit) = 0;

signals:
    // The page from from on; more when there are more after it.
    void listed(const QList<klb::BackupShelf::Backup>& page, int from, bool more);
    // none when done, else why not (the console has the detail); nothing changed then.
    void restored(const klb::BackupShelf::Backup& backup, bool withMerit, klb::ErrorKind error);
    // count records that restores cut short left, now in the list.
    void leftoversFound(int count);
};

} // namespace klb
