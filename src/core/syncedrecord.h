#pragma once

#include "practicerecord.h"

namespace klb {

class SyncedCounts;

// The record as every computer of the sync folder has it: knocks, clearing and imports go to this computer's
// record; its tally adds what the others knocked.
class SyncedRecord final : public PracticeRecord {
    Q_OBJECT

public:
    SyncedRecord(PracticeRecord& local, SyncedCounts& synced, QObject* parent = nullptr);

    void addKnock() override;
    const RecordTally& tally() const override;
    QDate today() const override { return m_local.today(); }
    int currentHour() const override { return m_local.currentHour(); }
    bool isLoaded() const override { return m_local.isLoaded(); }
    StoreHealth health() const override { return m_local.health(); }
    ErrorKind problem() const override { return m_local.problem(); }
    QString filePath() const override { return m_local.filePath(); }
    qint64 importDays(const std::map<QDate, qint64>& days) override { return m_local.importDays(days); }
    void clear() override { m_local.clear(); }
    void setAsideAndStartNew() override { m_local.setAsideAndStartNew(); }

private:
    PracticeRecord& m_local;
    SyncedCounts& m_synced;
    mutable RecordTally m_tally;
    mutable bool m_stale = true;
    bool m_knocking = false;
};

} // namespace klb
