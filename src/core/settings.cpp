/*
 * Turns entries of the settings store into checked values, and values back into entries. Each
 * read() asks the store anew, so nothing is cached here; a missing entry gives the default
 * silently, while a malformed number, boolean or rectangle also goes through reportBad(). The
 * entry() overloads work the other way, an invalid QVariant standing for "no entry", and keep()
 * stores or removes what they return.
 */
#include "settings.h"

#include "console.h"
#include "plausiblerect.h"
#include "settingsstore.h"

#include <algorithm>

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
    // Both texts go in with one arg() call: why may quote the file, and with chained calls a "%1"
    // in it would be taken for a placeholder.
    Console::line(QStringLiteral("settings: %1 %2; using its default").arg(key, why));
}

int Settings::read(const QString& key, const IntSetting& declared) const
{
    const QVariant value = m_store.value(key);
    if (!value.isValid())
        return declared.fallback;
    // The file holds text: a whole number in decimal, nothing else.
    bool ok = false;
    // Parsed wider than int, so 5000000000 is reported as outside the range rather than as no
    // number, and the cast below, reached only within least and most, cannot overflow. "12.5" and
    // an empty text both fail here.
    const qlonglong n = value.toString().trimmed().toLongLong(&ok);
    if (!ok) {
        reportBad(key, QStringLiteral("is not a whole number (\"%1\")").arg(value.toString()));
        return declared.fallback;
    }
    if (n < declared.least || n > declared.most) {
        reportBad(key, QStringLiteral("is %1, outside %2–%3").arg(n).arg(declared.least).arg(declared.most));
        return declared.fallback;
    }
    return int(n);
}

bool Settings::read(const QString& key, const BoolSetting& declared) const
{
    const QVariant value = m_store.value(key);
    if (!value.isValid())
        return declared.fallback;
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    const QString text = value.toString().trimmed().toLower();
    if (text == QLatin1String("true"))
        return true;
    if (text == QLatin1String("false"))
        return false;
    reportBad(key, QStringLiteral("is neither true nor false (\"%1\")").arg(value.toString()));
    return declared.fallback;
}

QString Settings::read(const QString& key, const TextSetting& declared) const
{
    const QVariant value = m_store.value(key);
    const QString text = value.isValid() ? value.toString().trimmed() : QString();
    return text.isEmpty() ? QString::fromUtf8(declared.fallback) : text;
}

std::optional<QRect> Settings::read(const QString& key, const RectSetting&) const
{
    const QVariant value = m_store.value(key);
    if (!value.isValid())
        return std::nullopt;
    const QRect rect = value.toRect();
    // toRect() gives a null rectangle for a value it cannot convert, so calling it before this
    // test does no harm.
    if (!value.canConvert<QRect>() || !isPlausibleRect(rect)) {
        reportBad(key, QStringLiteral("is not a rectangle"));
        return std::nullopt;
    }
    return rect;
}

QVariant Settings::entry(const IntSetting& declared, int value)
{
    return std::clamp(value, declared.least, declared.most);
}

QVariant Settings::entry(const BoolSetting&, bool value)
{
    return value;
}

QVariant Settings::entry(const TextSetting&, const QString& value)
{
    const QString text = value.trimmed();
    return text.isEmpty() ? QVariant() : QVariant(text);
}

QVariant Settings::entry(const RectSetting&, const std::optional<QRect>& value)
{
    return value ? QVariant(*value) : QVariant();
}

void Settings::keep(const QString& key, const QVariant& entry)
{
    // A value the user sets is good: a later bad one is said again.
    m_reported.remove(key);
    const QVariant stored = m_store.value(key);
    if (!entry.isValid()) {
        // Removing is skipped for an absent entry, so resetting an unset setting leaves the store
        // alone.
        if (stored.isValid())
            m_store.remove(key);
    } else if (stored != entry) {
        m_store.setValue(key, entry);
    }
}

} // namespace klb
