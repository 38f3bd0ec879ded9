#include "qttranslations.h"

#include "console.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

namespace klb {

bool QtTranslations::install()
{
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto* translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_zh_CN"), dir) || !QCoreApplication::installTranslator(translator)) {
        Console::line(QStringLiteral("translations: no qtbase_zh_CN in %1; Qt's own dialogs and menus stay in English "
                                     "(install qt6-translations-l10n)")
                          .arg(dir));
        delete translator;
        return false;
    }
    return true;
}

} // namespace klb
