/*
 * Collects the keys of changed settings through one connection for each row of KLB_SETTINGS.
 */
#pragma once

#include "settings.h"

#include <QStringList>

namespace klb::test {

// Every change Settings announces, in order, by its key.
class SettingsSpy final {
public:
    explicit SettingsSpy(Settings& settings)
    {
#define KLB_SPY(Type, name, Name, key, declared, row)                                                                  \
    QObject::connect(&settings, &Settings::name##Changed, &m_context, [this] { keys << Settings::name##Key; });
        KLB_SETTINGS(KLB_SPY)
#undef KLB_SPY
    }
    Q_DISABLE_COPY_MOVE(SettingsSpy)

    QStringList keys;

private:
    // Declared after keys and so destroyed first: the connections end while the list still exists.
    QObject m_context;
};

} // namespace klb::test
