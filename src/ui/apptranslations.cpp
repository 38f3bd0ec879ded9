/*
 * Installs and removes the translator for Traditional Chinese. The object name set in install() is
 * how remove() finds it again, so no pointer is kept.
 */
#include "apptranslations.h"

#include "console.h"

#include <QCoreApplication>
#include <QTranslator>

namespace klb {

void AppTranslations::remove()
{
    // The search returns its own list, so deleting children inside the loop does not disturb it.
    for (QTranslator* translator : QCoreApplication::instance()->findChildren<QTranslator*>(
             QStringLiteral("klb-app-translations"), Qt::FindDirectChildrenOnly)) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
}

bool AppTranslations::install(Language language)
{
    // Nothing is loaded, and nothing is taken out either: going back from Traditional needs
    // remove().
    if (language == Language::simplified)
        return true;
    auto* translator = new QTranslator(QCoreApplication::instance());
    translator->setObjectName(QStringLiteral("klb-app-translations"));
    if (!translator->load(QStringLiteral(":/i18n/koulingban_zh_Hant.qm")) ||
        !QCoreApplication::installTranslator(translator)) {
        Console::line(QStringLiteral("translations: cannot load :/i18n/koulingban_zh_Hant.qm; the texts stay in "
                                     "Simplified Chinese"));
        delete translator;
        return false;
    }
    return true;
}

} // namespace klb
