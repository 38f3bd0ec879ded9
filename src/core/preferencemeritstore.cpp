/*
 * Passes merit and sound operations on to CreditData and SoundData over the shared slot, and keeps
 * a health value in step with that slot. Construction, every operation, a fresh start and the
 * store's own saving listener all lead to refresh, the one place where the health changes.
 */
#include "preferencemeritstore.h"

#include "console.h"
#include "creditdata.h"
#include "preferenceslot.h"
#include "sounddata.h"

namespace klb {

PreferenceMeritStore::PreferenceMeritStore(PreferenceSlot& slot)
    : m_slot(slot)
{
    refresh();
}

PreferenceMeritStore::~PreferenceMeritStore()
{
    // The listener captures this, and the slot's store can outlive this object.
    if (m_watched)
        m_watched->setSavingListener({});
}

QFuture<qint64> PreferenceMeritStore::loadCredit()
{
    return looked(CreditData::load(m_slot));
}

QFuture<void> PreferenceMeritStore::addCredit()
{
    return looked(CreditData::add(m_slot));
}

QFuture<void> PreferenceMeritStore::deleteCredit()
{
    return looked(CreditData::del(m_slot));
}

QFuture<void> PreferenceMeritStore::changeCredit(qint64 by)
{
    return looked(CreditData::change(m_slot, by));
}

QFuture<bool> PreferenceMeritStore::loadSound()
{
    return looked(SoundData::load(m_slot));
}

QFuture<void> PreferenceMeritStore::setSound(bool on)
{
    return looked(SoundData::set(m_slot, on));
}

bool PreferenceMeritStore::startAfresh()
{
    bool done = false;
    try {
        const QString aside = m_slot.setAsideUnreadable();
        Console::line(
            QStringLiteral("preference store: kept the unreadable file as %1; counting starts afresh").arg(aside));
        // Opened at once, so that a failure shows in the result and in the health.
        m_slot.store();
        done = true;
    } catch (const PreferenceError& error) {
        Console::line(
            QStringLiteral("preference store: cannot start afresh: %1").arg(QString::fromStdString(error.what())));
    }
    refresh();
    return done;
}

void PreferenceMeritStore::refresh()
{
    StoreHealth health = StoreHealth::ok;
    if (PreferenceStore* store = m_slot.ifOpen()) {
        // After a reopen the slot holds another store, which has no listener from here yet.
        if (store != m_watched) {
            m_watched = store;
            store->setSavingListener([this] { refresh(); });
        }
        if (store->savingFails())
            health = StoreHealth::cannotWrite;
    } else if (!m_slot.openError().isEmpty()) {
        health = StoreHealth::cannotRead;
    }
    if (health == m_health)
        return;
    // Set before the call, so a listener that asks health() gets the new value.
    m_health = health;
    if (m_listener)
        m_listener();
}

} // namespace klb
