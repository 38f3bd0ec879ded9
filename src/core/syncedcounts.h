#pragma once

#include "errorkind.h"
#include "recordtally.h"

#include <QDateTime>
#include <QObject>
#include <QString>

#include <optional>
#include <vector>

namespace klb {

// What the other computers of a sync folder add to this one's counts. The local record and merit stay the
// source of this computer's knocks; this only adds what the folder holds, and is empty while sync is off.
class SyncedCounts : public QObject {
    Q_OBJECT

public:
    struct Computer {
        QString machine;
        QString name;
        QDateTime changed;
        bool self = false;
    };
    // A practice as the folder has it, by the id that stands for it.
    struct Seen {
        QString id;
        QString name;
        bool deleted = false;
    };

    using QObject::QObject;

    // The merit of a practice as every computer's files have it, this run's knocks here included; nullopt
    // while off or before the folder was first read.
    virtual std::optional<qint64> meritOf(const QString& practiceId) const = 0;
    // The other computers' knocks, every practice together.
    virtual const RecordTally& elsewhere() const = 0;
    virtual void knocked(const QString& practiceId, QDate day, int hour) = 0;
    virtual void reset(const QString& practiceId) = 0;
    // An undo: a knock made here out of its day and hour; and the merit changed by it (by < 0: knocks taken
    // back) or by a reset undone (by > 0: the merit before it, back on every computer).
    virtual void tookBack(const QString& practiceId, QDate day, int hour)
    {
        Q_UNUSED(practiceId)
        Q_UNUSED(day)
        Q_UNUSED(hour)
    }
    virtual void changeMerit(const QString& practiceId, qint64 by)
    {
        Q_UNUSED(practiceId)
        Q_UNUSED(by)
    }
    // One practice's part of elsewhere(), the ids it stands for included.
    virtual RecordTally elsewhereOf(const QString& practiceId) const
    {
        Q_UNUSED(practiceId)
        return {};
    }
    // Every practice the folder holds, deleted ones too; empty while off.
    virtual std::vector<Seen> practices() const { return {}; }
    // The id that stands for this one (an older practice of the same name), and every id that one stands for.
    virtual QString standing(const QString& practiceId) const { return practiceId; }
    virtual std::vector<QString> membersOf(const QString& practiceId) const { return {practiceId}; }
    virtual void rename(const QString& practiceId, const QString& name)
    {
        Q_UNUSED(practiceId)
        Q_UNUSED(name)
    }
    virtual void remove(const QString& practiceId) { Q_UNUSED(practiceId) }
    // Every computer seen in the folder, this one among them.
    virtual std::vector<Computer> computers() const = 0;
    // Why the folder or a file in it could not be read or written, and which; none when all is well.
    virtual ErrorKind problem() const = 0;
    virtual QString problemFile() const = 0;

signals:
    // What the folder holds changed: merits and what was knocked elsewhere.
    void changed();
    void problemChanged();
};

} // namespace klb
