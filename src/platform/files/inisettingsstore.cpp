#include "inisettingsstore.h"

#include "console.h"

namespace klb {

namespace {

void saved(QSettings& settings)
{
    settings.sync();
    if (settings.status() != QSettings::NoError)
        Console::line(QStringLiteral("settings: cannot save %1").arg(settings.fileName()));
}

} // namespace

IniSettingsStore::IniSettingsStore()
    : m_settings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("koulingban"), QStringLiteral("koulingban"))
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
