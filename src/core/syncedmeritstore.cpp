#include "syncedmeritstore.h"

#include "practice.h"
#include "syncedcounts.h"

namespace klb {

SyncedMeritStore::SyncedMeritStore(MeritStore& local, SyncedCounts& synced)
    : m_local(local)
    , m_synced(synced)
{
}

QFuture<qint64> SyncedMeritStore::loadCredit()
{
    // Read in the order the store was asked, then replaced by the folder's figure when there is one.
    SyncedCounts* synced = &m_synced;
    return m_local.loadCredit().then(
        synced, [synced](qint64 local) { return synced->meritOf(Practice::firstId).value_or(local); });
}

QFuture<void> SyncedMeritStore::deleteCredit()
{
    m_synced.reset(Practice::firstId);
    return m_local.deleteCredit();
}

QFuture<void> SyncedMeritStore::changeCredit(qint64 by)
{
    m_synced.changeMerit(Practice::firstId, by);
    return m_local.changeCredit(by);
}

} // namespace klb
