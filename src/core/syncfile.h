#pragma once

#include "errorkind.h"
#include "recordtally.h"

#include <QByteArray>
#include <QString>

#include <map>
#include <optional>
#include <vector>

namespace klb {

// A 重置 of one practice made on one computer: newest by counter (each reset raises it above every counter
// it has seen), wall time only breaking ties, so a wrong clock cannot undo a reset.
struct SyncReset final {
    qint64 counter = 0;
    qint64 wallMs = 0;
    // What it had seen of each computer's total, by machine id.
    std::map<QString, qint64> seen;

    bool operator==(const SyncReset&) const = default;
};

// One practice as one computer knows it.
struct SyncPractice final {
    QString id;
    QString name;
    qint64 renamedMs = 0;
    qint64 renameCounter = 0;
    qint64 createdMs = 0;
    bool deleted = false;
    qint64 deleteCounter = 0;
    // Another computer's older practice of the same name that this one was found to be.
    QString sameAs;
    // Knocks made on this computer.
    RecordTally knocks;
    // What this computer has added to the merit, never lowered: its merit when it joined, then each knock and
    // each undone reset's merit.
    qint64 total = 0;
    // The knocks taken back out of the merit, by their place in total (1 the first), in order: kept apart so
    // that total never falls and a reset that had seen a knock is not lowered again by its take-back.
    std::vector<qint64> takenBack;
    std::vector<SyncReset> resets;

    // total less what was taken back: what this computer adds to the merit before any reset.
    qint64 net() const { return total - qint64(takenBack.size()); }
    // How many of the first `upTo` knocks were taken back.
    qint64 takenBackUpTo(qint64 upTo) const;
};

// One computer's file in the sync folder (koulingban-<machine>.json): written by that computer alone.
struct SyncFile final {
    static constexpr int format = 1;
    // Past this, a file is not read: no computer's honest file comes near it.
    static constexpr qint64 maxBytes = 64LL * 1024 * 1024;

    QString machine;
    QString machineName;
    qint64 changedMs = 0;
    std::vector<SyncPractice> practices;

    const SyncPractice* find(const QString& id) const;
    SyncPractice* find(const QString& id);

    QByteArray toJson() const;
    // A newer format, a torn or damaged file: nullopt and why; fields this version does not know are left.
    static std::optional<SyncFile> fromJson(const QByteArray& bytes, ErrorKind* why = nullptr);

    // The file name of a machine's file.
    static QString fileName(const QString& machine);
    // Whether a name in the folder is a computer's file or a sync tool's conflict copy of one.
    static bool isSyncFileName(const QString& name);
    static bool isConflictCopyName(const QString& name);
    // A machine id as made here: letters, digits, '-' and '_' only, 1–64 of them.
    static bool isMachineId(const QString& id);
};

} // namespace klb
