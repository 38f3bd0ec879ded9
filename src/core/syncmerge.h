#pragma once

#include "syncfile.h"

#include <map>
#include <vector>

namespace klb {

// Every computer's file merged into what they all show: nothing in it depends on which file came first.
struct SyncMerged final {
    struct Practice {
        QString id;
        QString name;
        bool deleted = false;
        qint64 createdMs = 0;
        // The sum of every computer's total less what the newest reset had seen, for each id it stands for.
        qint64 merit = 0;
        // Every computer's knocks, summed.
        RecordTally knocks;
        // The highest counter any reset, rename or delete of it carries.
        qint64 counter = 0;
    };
    struct Computer {
        QString machine;
        QString name;
        qint64 changedMs = 0;
    };

    // By the id that stands for each.
    std::map<QString, Practice> practices;
    // An id another stands for (an older practice of the same name, or one it was found to be) → that one.
    std::map<QString, QString> aliases;
    // Each id's total on each computer (id → machine → total): what a new reset has seen.
    std::map<QString, std::map<QString, qint64>> totals;
    std::vector<Computer> computers;

    QString standing(const QString& id) const;
    const Practice* find(const QString& id) const;
    // The ids a practice stands for, its own among them.
    std::vector<QString> membersOf(const QString& id) const;
};

class SyncMerge final {
public:
    // Files of one machine (its file and a sync tool's conflict copies of it) are read as one, keeping the
    // larger figure of each.
    static SyncMerged merge(const std::vector<SyncFile>& files);
    static SyncFile fold(const SyncFile& a, const SyncFile& b);
};

} // namespace klb
