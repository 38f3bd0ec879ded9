#include "syncedrecord.h"

#include "practice.h"
#include "syncedcounts.h"

namespace klb {

SyncedRecord::SyncedRecord(PracticeRecord& local, SyncedCounts& synced, QObject* parent)
    : PracticeRecord(parent)
    , m_local(local)
    , m_synced(synced)
{
    connect(&m_local, &PracticeRecord::changed, this, [this] {
        // A knock adds one to the sum already made; anything else (a read, an import, a restore) makes it again.
        if (!m_knocking)
            m_stale = true;
        emit changed();
    });
    connect(&m_local, &PracticeRecord::healthChanged, this, &PracticeRecord::healthChanged);
    connect(&m_synced, &SyncedCounts::changed, this, [this] {
        m_stale = true;
        emit changed();
    });
}

void SyncedRecord::addKnock()
{
    const QDate day = m_local.today();
    const int hour = m_local.currentHour();
    m_synced.knocked(Practice::firstId, day, hour);
    if (!m_stale)
        m_tally.add(day, hour, 1);
    m_knocking = true;
    m_local.addKnock();
    m_knocking = false;
}

const RecordTally& SyncedRecord::tally() const
{
    if (m_stale) {
        m_tally = m_local.tally();
        m_tally.add(m_synced.elsewhere());
        m_stale = false;
    }
    return m_tally;
}

} // namespace klb
