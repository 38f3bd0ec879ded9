#pragma once

#include "recordtally.h"

#include <QObject>
#include <QString>

namespace klb {

// The history of practice: every knock by local day and hour, kept apart from
// the merit count, which a reset zeroes while the record stays.
class PracticeRecord : public QObject {
    Q_OBJECT

public:
    enum class Status {
        opening,    // not read yet; knocks are queued
        ready,      // read, and knocks are being written
        unreadable, // the file could not be read: it is left as it is, knocks stay in memory
        unwritable, // knocks cannot be written just now: they stay in memory until they can
    };
    Q_ENUM(Status)

    using QObject::QObject;

    virtual void addKnock() = 0;
    // What was read, plus every knock of this run.
    virtual const RecordTally& tally() const = 0;
    virtual QDate today() const = 0;
    virtual Status status() const = 0;
    // Why the record is unreadable or unwritable, for people; empty otherwise.
    virtual QString problem() const = 0;
    virtual QString filePath() const = 0;

    // Empties the record (not the merit).
    virtual void clear() = 0;
    // Unreadable only: renames the file out of the way, keeping it whole, and
    // starts a new record with the knocks of this run.
    virtual void setAsideAndStartNew() = 0;

signals:
    void changed();
    void statusChanged(klb::PracticeRecord::Status status);
};

} // namespace klb
