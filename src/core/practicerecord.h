#pragma once

#include "errorkind.h"
#include "practice.h"
#include "recordtally.h"
#include "storehealth.h"

#include <QObject>
#include <QString>

#include <map>

namespace klb {

// The history of practice: every knock by local day and hour, kept apart from
// the merit count, which a reset zeroes while the record stays.
class PracticeRecord : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    virtual void addKnock() = 0;
    // What was read, plus every knock of this run: all practices together.
    virtual const RecordTally& tally() const = 0;
    // One practice's part of tally().
    virtual const RecordTally& tallyOf(const QString& practiceId) const
    {
        static const RecordTally none;
        return practiceId == Practice::firstId ? tally() : none;
    }
    virtual QDate today() const = 0;
    // The local hour a knock made now lands in (0–23).
    virtual int currentHour() const = 0;
    // Whether the tally holds what was read too; until then a day's figure is
    // only this run's part of it.
    virtual bool isLoaded() const = 0;
    // ok also while it is still being read (knocks are then queued); cannot
    // read: the file is left as it is and knocks stay in memory; cannot
    // write: knocks stay in memory until they can be written.
    virtual StoreHealth health() const = 0;
    // Why the record cannot be read or written; none otherwise. (The console
    // has the detail.)
    virtual ErrorKind problem() const = 0;
    virtual QString filePath() const = 0;

    // Days from elsewhere (an imported file), without an hour: each day keeps
    // the larger of its own count and the given one, all in one write. The
    // knocks added, or -1 while the record is not read yet.
    virtual qint64 importDays(const std::map<QDate, qint64>& days) = 0;

    // Empties the record (not the merit).
    virtual void clear() = 0;
    // Unreadable only: renames the file out of the way, keeping it whole, and
    // starts a new record with the knocks of this run.
    virtual void setAsideAndStartNew() = 0;

signals:
    void changed();
    void healthChanged();
};

} // namespace klb
