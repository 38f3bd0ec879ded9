/*
 * Reads each setting from the store on every call and keeps no copy, so a getter sees a changed
 * entry at once. An absent entry gives its default silently, while one that fails its check is
 * also passed to reportBad. The typed setters all meet in set, which stores first and emits
 * changed last, so a slot that reads the key back gets the new value. Both paths share m_reported,
 * which mutes repeated complaints until the key is changed or reset.
 */
#include "settings.h"

#include "console.h"
#include "settingsstore.h"

namespace klb {

Settings::Settings(SettingsStore& store, QObject* parent)
    : QObject(parent)
    , m_store(store)
{
}

void Settings::reportBad(const QString& key, const QString& why) const
{
    if (m_reported.contains(key))
        return;
    m_reported.insert(key);
    Console::line(QStringLiteral("settings: %1 %2; using its default").arg(key, why));
}

int Settings::intValue(const QString& key, int fallback, int least, int most) const
{
    const QVariant value = m_store.value(key);
    if (!value.isValid())
        return fallback;
    // The file holds text: a whole number in decimal, nothing else.
    bool ok = false;
    // Parsed wider than int so that 3000000000 still reaches the range check and is reported as
    // out of range, not as something other than a number.
    const qlonglong n = value.toString().trimmed().toLongLong(&ok);
    if (!ok) {
        reportBad(key, QStringLiteral("is not a whole number (\"%1\")").arg(value.toString()));
        return fallback;
    }
    if (n < least || n > most) {
        reportBad(key, QStringLiteral("is %1, outside %2–%3").arg(n).arg(least).arg(most));
        return fallback;
    }
    return int(n);
}

bool Settings::boolValue(const QString& key, bool fallback) const
{
    const QVariant value = m_store.value(key);
    if (!value.isValid())
        return fallback;
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    const QString text = value.toString().trimmed().toLower();
    if (text == QLatin1String("true"))
        return true;
    if (text == QLatin1String("false"))
        return false;
    // Text such as "1" or "yes" ends here too, although QVariant::toBool would take both as true.
    reportBad(key, QStringLiteral("is neither true nor false (\"%1\")").arg(value.toString()));
    return fallback;
}

QString Settings::knockAnywhereShortcut() const
{
    const QVariant value = m_store.value(knockAnywhereShortcutKey);
    const QString text = value.isValid() ? value.toString().trimmed() : QString();
    return text.isEmpty() ? QStringLiteral("Ctrl+Alt+K") : text;
}

std::optional<QRect> Settings::miniWindowGeometry() const
{
    const QVariant value = m_store.value(miniWindowGeometryKey);
    if (!value.isValid())
        return std::nullopt;
    const QRect rect = value.toRect();
    // A rectangle without width or height is not valid either, so 0 by 40 is reported and dropped.
    if (!value.canConvert<QRect>() || !rect.isValid()) {
        reportBad(miniWindowGeometryKey, QStringLiteral("is not a rectangle"));
        return std::nullopt;
    }
    return rect;
}

void Settings::set(const QString& key, const QVariant& value)
{
    // An equal value stops here, so a slot that writes back what it was just told does not set off
    // another signal.
    if (m_store.value(key) == value)
        return;
    m_store.setValue(key, value);
    // A value the user sets is good: a later bad one is said again.
    m_reported.remove(key);
    emit changed(key);
}

void Settings::setInt(const QString& key, int value)
{
    set(key, value);
}

void Settings::setBool(const QString& key, bool value)
{
    set(key, value);
}

void Settings::setText(const QString& key, const QString& value)
{
    set(key, value);
}

void Settings::setRect(const QString& key, const QRect& value)
{
    set(key, value);
}

void Settings::reset(const QString& key)
{
    if (!m_store.value(key).isValid())
        return;
    m_store.remove(key);
    m_reported.remove(key);
    emit changed(key);
}

} // namespace klb
