/*
 * Forwards merit and sound operations to CreditData and SoundData, and after each one compares the
 * shared preference store's state with the health last reported. An open store is watched for
 * saving failures, one that failed to open counts as unreadable, and one not tried yet counts as
 * ok.
 */
#include "preferencemeritstore.h"

#include "console.h"
#include "creditdata.h"
#include "preferencestore.h"
#include "sounddata.h"

namespace klb {

PreferenceMeritStore::PreferenceMeritStore()
{
    refresh();
}

PreferenceMeritStore::~PreferenceMeritStore()
{
    // The listener captures this, and the store can outlive this object.
    if (m_watched)
        m_watched->setSavingListener({});
}

QFuture<qint64> PreferenceMeritStore::loadCredit()
{
    return looked(CreditData::load());
}

QFuture<void> PreferenceMeritStore::addCredit()
{
    return looked(CreditData::add());
}

QFuture<void> PreferenceMeritStore::deleteCredit()
{
    return looked(CreditData::del());
}

QFuture<bool> PreferenceMeritStore::loadSound()
{
    return looked(SoundData::load());
}

QFuture<void> PreferenceMeritStore::setSound(bool on)
{
    return looked(SoundData::set(on));
}

bool PreferenceMeritStore::startAfresh()
{
    bool done = false;
    try {
        const QString aside = PreferenceStore::setAsideUnreadable();
        Console::line(
            QStringLiteral("preference store: kept the unreadable file as %1; counting starts afresh").arg(aside));
        // Opened at once, so that a failure is caught here and refresh() finds a store to watch.
        PreferenceStore::shared();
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
    if (PreferenceStore* store = PreferenceStore::sharedIfOpen()) {
        // A store swapped in since the last look has no listener from here yet.
        if (store != m_watched) {
            m_watched = store;
            store->setSavingListener([this] { refresh(); });
        }
        if (store->savingFails())
            health = StoreHealth::cannotWrite;
    } else if (!PreferenceStore::sharedOpenError().isEmpty()) {
        health = StoreHealth::cannotRead;
    }
    if (health == m_health)
        return;
    // Stored before the call, so a listener that asks health() gets the new value.
    m_health = health;
    if (m_listener)
        m_listener();
}

} // namespace klb
