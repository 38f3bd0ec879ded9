#pragma once

#include <QString>
#include <QVariant>

namespace klb {

// The user's settings file: values by "group/key", kept across runs. The
// file may be edited by hand, so a value can be of any type or none.
class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    // Invalid when absent.
    virtual QVariant value(const QString& key) const = 0;
    virtual void setValue(const QString& key, const QVariant& value) = 0;
    virtual void remove(const QString& key) = 0;
};

} // namespace klb
