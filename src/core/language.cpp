/*
 * Turns a stored language setting into the script to show: a fixed value maps straight to its
 * script, and the system value is settled by walking the session's language names in order.
 */
#include "language.h"

#include <QLocale>

namespace klb {

namespace {

Language ofSession(const QStringList& sessionLanguages)
{
    // Names in other languages are skipped, so en_US, zh_HK, zh_CN gives Traditional: zh_HK is the
    // first Chinese one and ends the loop.
    for (const QString& name : sessionLanguages) {
        const QLocale locale(name);
        if (locale.language() != QLocale::Chinese)
            continue;
        // Only the place: the three where Traditional is written, whatever script the name gives.
        switch (locale.territory()) {
        case QLocale::Taiwan:
        case QLocale::HongKong:
        case QLocale::Macau:
            return Language::traditional;
        default:
            return Language::simplified;
        }
    }
    return Language::simplified;
}

} // namespace

std::optional<Language> LanguageSetting::resolve(const QString& value, const QStringList& sessionLanguages)
{
    if (value == QLatin1String(simplifiedValue))
        return Language::simplified;
    if (value == QLatin1String(traditionalValue))
        return Language::traditional;
    if (value == QLatin1String(systemValue))
        return ofSession(sessionLanguages);
    return std::nullopt;
}

} // namespace klb
