#pragma once

#include "errorkind.h"
#include "practice.h"
#include "recordtally.h"
#include "storehealth.h"

#include <QObject>
#include <QString>

#include <map>
#include <vector>

namespace klb {

// The history of practice: every knock by local day and hour, kept apart from
// the merit count, which a reset zeroes while the record stays.
class PracticeRecord : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // A knock of 功德.
    void addKnock() { addKnock(Practice::firstId); }
    // A knock of that practice; one of any practice but 功德 raises its merit too, in the same write.
    virtual void addKnock(const QString& practiceId) = 0;
    // Takes the last knock (of whichever practice) back out of its day and hour, and out of the merit
    // of any practice but 功德, once, unless the record was emptied, restored or changed by an import
    // since; false when there is none to take back.
    virtual bool takeBackKnock() { return false; }
    // What was read, plus every knock of this run: all practices together.
    virtual const RecordTally& tally() const = 0;
    // One practice's part of tally().
    virtual const RecordTally& tallyOf(const QString& practiceId) const
    {
        static const RecordTally none;
        return practiceId == Practice::firstId ? tally() : none;
    }

    // The practices as the record keeps them, in their order: empty until read (or when the file
    // holds no list). practicesRead() says when they have been read, or read again (a restore).
    virtual std::vector<Practice> practices() const { return {}; }
    // The whole list, written after what came before.
    virtual void setPractices(const std::vector<Practice>& practices) { Q_UNUSED(practices) }
    // Its rows and merit go, after the day's backup where backups are kept.
    virtual void removePractice(const QString& practiceId) { Q_UNUSED(practiceId) }
    // Two practices found to be one: from's knocks and sittings become into's, its merit is added to
    // into's, and into takes its place in the list unless it has one; all in one write. Nothing moves
    // when either is 功德 (its merit is the merit store's), or while the record is not read or is
    // being restored (false then).
    virtual bool joinPractice(const QString& from, const QString& into)
    {
        Q_UNUSED(from)
        Q_UNUSED(into)
        return false;
    }
    // The merit of any practice but 功德 (whose merit the merit store keeps): what was read, plus
    // this run's knocks and resets.
    virtual qint64 meritOf(const QString& practiceId) const
    {
        Q_UNUSED(practiceId)
        return 0;
    }
    virtual void resetMeritOf(const QString& practiceId) { Q_UNUSED(practiceId) }
    // Adds by (negative: takes away) to the merit of a practice but 功德: a reset undone.
    virtual void changeMeritOf(const QString& practiceId, qint64 by)
    {
        Q_UNUSED(practiceId)
        Q_UNUSED(by)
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
    qint64 importDays(const std::map<QDate, qint64>& days) { return importDays(days, Practice::firstId); }
    // Into that practice's days.
    virtual qint64 importDays(const std::map<QDate, qint64>& days, const QString& practiceId) = 0;

    // Empties the record (not the merit).
    virtual void clear() = 0;
    // Unreadable only: renames the file out of the way, keeping it whole, and
    // starts a new record with the knocks of this run.
    virtual void setAsideAndStartNew() = 0;

signals:
    void changed();
    // practices() and the merits have been read, at start or from a restored backup.
    void practicesRead();
    void healthChanged();
};

} // namespace klb
