#pragma once

#include "recordbatch.h"

#include <map>
#include <vector>

namespace klb {

// What the record holds in memory, practice by practice: each one's tally and their sum, the
// merits of all but 功德, the list; and what this run added before the file was read or while a
// restore was under way, to go on top of what is read then. UI thread only.
class RecordLedger final {
public:
    // With one practice in the record its tally is the sum: kept once, not twice.
    const RecordTally& all() const { return m_tallies.size() == 1 ? m_tallies.begin()->second : m_all; }
    const RecordTally& of(const QString& practiceId) const;
    qint64 meritOf(const QString& practiceId) const;
    const std::vector<Practice>& practices() const { return m_practices; }
    // The last sittings as read from the file (at start or from a restored backup), newest first.
    const QList<SittingSummary>& sittingsRead() const { return m_sittings; }

    // Whether the file has been read, and whether a restore is under way: what is kept apart.
    void setState(bool loaded, bool restoring)
    {
        m_loaded = loaded;
        m_restoring = restoring;
    }
    // count -1: a knock taken back.
    void knock(const QString& practiceId, QDate day, int hour, qint64 count = 1);
    void changeMerit(const QString& practiceId, RecordBatch::Merit change);
    void setPractices(const std::vector<Practice>& practices);
    void remove(const QString& practiceId);
    // After the file is read and with no restore under way only.
    void join(const QString& from, const QString& into);
    // Each day the larger of its count and the given one: what grew goes into batch; the knocks added.
    qint64 importDays(const std::map<QDate, qint64>& days, const QString& practiceId, RecordBatch* batch);
    void clear();

    // The file as read, under what this run has added since the start (nothing when cleared since).
    void read(RecordContents&& contents, bool cleared);
    // A restore begins; a record that was never read gives the restored one all of this run's.
    void beginRestore(bool unread);
    // The restored file, under what came since the restore began.
    void restored(RecordContents&& contents);
    void endRestore();

private:
    // The practice's tally, made when new: the sum is kept apart from the second one on.
    RecordTally& tallyOf(const QString& practiceId);
    void sumAgain();
    static void merge(std::map<QString, RecordBatch::Merit>& into, const QString& practiceId,
                      RecordBatch::Merit change);
    static void apply(std::map<QString, qint64>& merits, const std::map<QString, RecordBatch::Merit>& changes);

    bool m_loaded = false;
    bool m_restoring = false;
    std::map<QString, RecordTally> m_tallies;
    // Their sum while there are two or more; empty otherwise.
    RecordTally m_all;
    std::vector<Practice> m_practices;
    // The list was set before the read came: the read one is older.
    bool m_practicesSet = false;
    std::map<QString, qint64> m_merits;
    std::map<QString, RecordBatch::Merit> m_meritsUnread;
    std::map<QString, RecordTally> m_sinceRestore;
    std::map<QString, RecordBatch::Merit> m_meritsSinceRestore;
    QList<SittingSummary> m_sittings;
};

} // namespace klb
