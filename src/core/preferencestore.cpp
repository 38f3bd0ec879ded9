/*
 * Keeps the process's one store, its backend and the last open error in a function-local static.
 * The store is opened on demand; a failure is remembered until an open succeeds, the unreadable
 * file is set aside or the backend changes.
 */
#include "preferencestore.h"

#include <QPointer>

namespace klb {

namespace {

struct Shared {
    // Turns null when the store is deleted elsewhere; shared() then opens another.
    QPointer<PreferenceStore> store;
    PreferenceStore::Backend backend;
    QString openError;
};

Shared& shared()
{
    static Shared s;
    return s;
}

} // namespace

PreferenceStore& PreferenceStore::shared()
{
    Shared& s = ::klb::shared();
    if (s.store)
        return *s.store;
    if (!s.backend.open)
        throw PreferenceError("no preference store is registered");
    try {
        s.store = s.backend.open();
    } catch (const PreferenceError& error) {
        // Kept for sharedOpenError() before the caller gets the exception; store stays null, so
        // the next call tries again.
        s.openError = QString::fromStdString(error.what());
        throw;
    }
    s.openError.clear();
    return *s.store;
}

PreferenceStore* PreferenceStore::sharedIfOpen()
{
    return ::klb::shared().store.data();
}

QString PreferenceStore::sharedOpenError()
{
    return ::klb::shared().openError;
}

QString PreferenceStore::setAsideUnreadable()
{
    Shared& s = ::klb::shared();
    if (s.store)
        throw PreferenceError("the preference store is open, not unreadable");
    if (!s.backend.setAside)
        throw PreferenceError("no preference store is registered");
    QString aside = s.backend.setAside();
    s.openError.clear();
    return aside;
}

void PreferenceStore::setBackend(Backend backend)
{
    Shared& s = ::klb::shared();
    // Detached first: a continuation that runs while the old store flushes
    // opens the new one.
    PreferenceStore* old = s.store.data();
    s.store = nullptr;
    s.backend = std::move(backend);
    s.openError.clear();
    delete old;
}

} // namespace klb
