/*
 * Keeps settings in an INI file through one QSettings object, which answers the reads. Each change
 * is synced before setValue() or remove() returns; a failed save is reported on the console, not
 * to the caller.
 */
#include "inisettingsstore.h"

#include "console.h"

#include <QStandardPaths>

namespace klb {

namespace {

void saved(QSettings& settings)
{
    // QSettings would otherwise write later, from the event loop, and the status check below would
    // come too early.
    settings.sync();
    if (settings.status() != QSettings::NoError)
        Console::line(QStringLiteral("settings: cannot save %1").arg(settings.fileName()));
}

} // namespace

// By name, for IniFormat in the user scope would be koulingban.ini, beside the window's state in
// koulingban.conf.
IniSettingsStore::IniSettingsStore()
    : m_settings(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                     QStringLiteral("/koulingban/koulingban.conf"),
                 QSettings::IniFormat)
{
}

IniSettingsStore::IniSettingsStore(const QString& path)
    : m_settings(path, QSettings::IniFormat)
{
}

QVariant IniSettingsStore::value(const QString& key) const
{
    return m_settings.value(key);
}

void IniSettingsStore::setValue(const QString& key, const QVariant& value)
{
    m_settings.setValue(key, value);
    saved(m_settings);
}

void IniSettingsStore::remove(const QString& key)
{
    m_settings.remove(key);
    saved(m_settings);
}

} // namespace klb
