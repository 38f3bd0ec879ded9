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
// persisted in the background; the process has one, in its PreferenceSlot.
class PreferenceStore : public QObject {
public:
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
};

} // namespace klb
