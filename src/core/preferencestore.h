#pragma once

#include <QFuture>
#include <QJsonValue>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>

namespace klb {

// Why an operation on the store failed; its future carries it.
class PreferenceError final : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The per-user key-value store. Changes apply in memory at once and are
// persisted in the background; the process has one shared store, which the
// platform opens through the backend it registers.
class PreferenceStore : public QObject {
public:
    struct Backend {
        // Opens and reads the store; throws PreferenceError when it cannot.
        std::function<PreferenceStore*()> open;
        // Moves what open() could not read to a new name, so that the next
        // open starts empty. Returns the new name; throws PreferenceError
        // when it cannot, and then nothing changed.
        std::function<QString()> setAside;
    };

    using QObject::QObject;

    virtual std::optional<QJsonValue> value(const QString& key) const = 0;
    // Complete once a persist holding the change has finished, also when
    // that persist failed (the change stays in memory).
    virtual QFuture<void> setValue(const QString& key, const QJsonValue& value) = 0;
    virtual QFuture<void> remove(const QString& key) = 0;
    // Waits until everything changed so far is persisted, or cannot be.
    virtual void flush() = 0;
    // Whether the latest persist failed, and who hears when that changes.
    virtual bool savingFails() const = 0;
    virtual void setSavingListener(std::function<void()> listener) = 0;

    // The one store of this process, opened on first use. Throws
    // PreferenceError when it cannot be opened; the next call tries again.
    static PreferenceStore& shared();
    // The shared store when it is open, without opening it.
    static PreferenceStore* sharedIfOpen();
    // Why the shared store could not be opened the last time; "" once open.
    static QString sharedOpenError();
    // The backend's setAside() for a store that could not be opened.
    static QString setAsideUnreadable();
    // Drops the open store, which persists what it holds first, and opens
    // through backend from then on.
    static void setBackend(Backend backend);
};

} // namespace klb
