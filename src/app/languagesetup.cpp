/*
 * Turns the language setting into installed translations. install() resolves the setting against
 * the system's interface languages, swaps both catalogues and renames the application; follow()
 * runs it again at each change.
 */
#include "languagesetup.h"

#include "apptranslations.h"
#include "myapp.h"
#include "qttranslations.h"
#include "settings.h"

#include <QGuiApplication>
#include <QLocale>

namespace klb {

Language LanguageSetup::chosen(const Settings& settings, const QStringList& sessionLanguages)
{
    const QString value = settings.language();
    if (const std::optional<Language> language = LanguageSetting::resolve(value, sessionLanguages))
        return *language;
    settings.reportBad(Settings::languageKey, QStringLiteral("is not zh_Hans, zh_Hant or system (\"%1\")").arg(value));
    return Language::simplified;
}

Language LanguageSetup::install(const Settings& settings)
{
    const Language language = chosen(settings, QLocale::system().uiLanguages());
    // Both old catalogues go before either new one comes, as install() also runs on a change, when
    // the previous language is still in place.
    QtTranslations::remove();
    AppTranslations::remove();
    QtTranslations::install(language);
    AppTranslations::install(language);
    // Set before any catalogue was there: named again in the language chosen.
    QGuiApplication::setApplicationDisplayName(MyApp::title());
    return language;
}

void LanguageSetup::follow(const Settings& settings, QObject& context)
{
    // The connection ends with context; settings is held by reference.
    QObject::connect(&settings, &Settings::languageChanged, &context, [&settings] { install(settings); });
}

} // namespace klb
