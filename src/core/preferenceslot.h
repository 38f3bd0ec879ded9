#pragma once

#include "preferencestore.h"

#include <QPointer>
#include <QString>

#include <functional>

namespace klb {

// The process's one preference store, opened through the backend the
// platform gives it on first use, and again after a failure. The composition
// root keeps it and hands it to what keeps entries there; a test keeps its own.
class PreferenceSlot final {
public:
    struct Backend {
        // Opens and reads the store; throws PreferenceError when it cannot.
        std::function<PreferenceStore*()> open;
        // Moves what open() could not read to a new name, so that the next
        // open starts empty. Returns the new name; throws PreferenceError
        // when it cannot, and then nothing changed.
        std::function<QString()> setAside;
    };

    PreferenceSlot() = default;
    explicit PreferenceSlot(Backend backend);
    // The open store persists what it holds first.
    ~PreferenceSlot();
    Q_DISABLE_COPY_MOVE(PreferenceSlot)

    // The store, opened on first use. Throws PreferenceError when it cannot
    // be opened; the next call tries again.
    PreferenceStore& store();
    // The store when it is open, without opening it.
    PreferenceStore* ifOpen() const { return m_store.data(); }
    // Why the store could not be opened the last time; "" once open.
    QString openError() const { return m_openError; }
    // The backend's setAside() for a store that could not be opened.
    QString setAsideUnreadable();
    // Drops the open store, which persists what it holds first, and opens
    // through backend from then on (the same one when it is empty).
    void reopen(Backend backend = {});

private:
    QPointer<PreferenceStore> m_store;
    Backend m_backend;
    QString m_openError;
};

} // namespace klb
