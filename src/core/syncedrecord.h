#pragma once

#include "practicerecord.h"

#include <map>
#include <optional>

namespace klb {

class SyncedCounts;

// The record as every computer of the sync folder has it: knocks, clearing and imports go to this computer's
// record; its tally adds what the others knocked.
class SyncedRecord final : public PracticeRecord {
    Q_OBJECT

public:
    SyncedRecord(PracticeRecord& local, SyncedCounts& synced, QObject* parent = nullptr);

    using PracticeRecord::addKnock;
    using PracticeRecord::importDays;
    void addKnock(const QString& practiceId) override;
    const RecordTally& tally() const override;
    const RecordTally& tallyOf(const QString& practiceId) const override;
    // This computer's list with what the folder holds: practices made elsewhere joined, deleted ones gone,
    // names as last renamed anywhere, an id another stands for replaced by that one.
    std::vector<Practice> practices() const override;
    void setPractices(const std::vector<Practice>& practices) override;
    void removePractice(const QString& practiceId) override;
    qint64 meritOf(const QString& practiceId) const override;
    void resetMeritOf(const QString& practiceId) override;
    // An undo's changes: to this computer's record and to its file in the folder.
    bool takeBackKnock() override;
    void changeMeritOf(const QString& practiceId, qint64 by) override;
    QDate today() const override { return m_local.today(); }
    int currentHour() const override { return m_local.currentHour(); }
    bool isLoaded() const override { return m_local.isLoaded(); }
    StoreHealth health() const override { return m_local.health(); }
    ErrorKind problem() const override { return m_local.problem(); }
    QString filePath() const override { return m_local.filePath(); }
    qint64 importDays(const std::map<QDate, qint64>& days, const QString& practiceId) override
    {
        return m_local.importDays(days, practiceId);
    }
    void clear() override { m_local.clear(); }
    void setAsideAndStartNew() override { m_local.setAsideAndStartNew(); }

private:
    void foldersPractices();
    // What the folder did to the list lands in this computer's record as if done here.
    void keepHere();

    PracticeRecord& m_local;
    SyncedCounts& m_synced;
    mutable RecordTally m_tally;
    mutable bool m_stale = true;
    mutable std::map<QString, RecordTally> m_tallies;
    // The list as last said by practicesRead(), to say it again only when the folder changes it.
    std::vector<Practice> m_said;
    bool m_knocking = false;
    // The last knock, which takeBackKnock() takes back here when the record does.
    struct Knock {
        QString practiceId;
        QDate day;
        int hour = 0;
    };
    std::optional<Knock> m_lastKnock;
};

} // namespace klb
