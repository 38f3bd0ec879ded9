/*
 * Owns the store and opens it on demand. A failed open leaves its reason in m_openError until an
 * open, a set-aside or a reopen clears it; setting aside opens nothing itself, so the next store()
 * call does.
 */
#include "preferenceslot.h"

namespace klb {

PreferenceSlot::PreferenceSlot(Backend backend)
    : m_backend(std::move(backend))
{
}

PreferenceSlot::~PreferenceSlot()
{
    // QPointer does not own what it points to.
    delete m_store.data();
}

PreferenceStore& PreferenceSlot::store()
{
    if (m_store)
        return *m_store;
    if (!m_backend.open)
        throw PreferenceError("no preference store is registered");
    try {
        m_store = m_backend.open();
    } catch (const PreferenceError& error) {
        // Kept for openError(); m_store is still null, so the next call tries again.
        m_openError = QString::fromStdString(error.what());
        throw;
    }
    m_openError.clear();
    return *m_store;
}

QString PreferenceSlot::setAsideUnreadable()
{
    if (m_store)
        throw PreferenceError("the preference store is open, not unreadable");
    if (!m_backend.setAside)
        throw PreferenceError("no preference store is registered");
    QString aside = m_backend.setAside();
    m_openError.clear();
    return aside;
}

void PreferenceSlot::reopen(Backend backend)
{
    // Detached first: a continuation that runs while the old store flushes
    // opens the new one.
    PreferenceStore* old = m_store.data();
    m_store = nullptr;
    if (backend.open)
        m_backend = std::move(backend);
    m_openError.clear();
    delete old;
}

} // namespace klb
