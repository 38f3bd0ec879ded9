/*
 * Loads Qt's own Chinese texts and lets them through only for the listed widget and dialog
 * contexts. install() leaves its translator as a child of the application under a fixed object
 * name, and remove() finds it again by that name, so no pointer is kept between them. An
 * application object must exist before either is called.
 */
#include "qttranslations.h"

#include "console.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <algorithm>
#include <cstring>
#include <iterator>

namespace klb {

namespace {

// Only what Qt shows on the screen: its error texts (files, JSON, sockets) go to the console,
// which stays English.
class OnScreenTranslator final : public QTranslator {
public:
    using QTranslator::QTranslator;

    QString translate(const char* context, const char* source, const char* disambiguation, int n) const override
    {
        static constexpr const char* shown[] = {
            "QAbstractSpinBox",   "QAccessibleActionInterface",
            "QAccessibleButton",  "QColorDialog",
            "QComboBox",          "QDialogButtonBox",
            "QDockWidget",        "QErrorMessage",
            "QFileDialog",        "QFileSystemModel",
            "QFontDialog",        "QInputDialog",
            "QLineEdit",          "QMenu",
            "QMessageBox",        "QPlatformTheme",
            "QProgressDialog",    "QScrollBar",
            "QShortcut",          "QTabBar",
            "QToolButton",        "QUnicodeControlCharacterMenu",
            "QWidgetTextControl", "QWizard",
        };
        // The contexts are compared by content, since equal names need not share an address. A
        // name must match in full.
        const bool onScreen = context && std::any_of(std::cbegin(shown), std::cend(shown), [context](const char* name) {
                                  return std::strcmp(name, context) == 0;
                              });
        // A null string tells Qt that this translator has nothing, so it asks the next one and in
        // the end shows the source text.
        return onScreen ? QTranslator::translate(context, source, disambiguation, n) : QString();
    }
};

} // namespace

void QtTranslations::remove()
{
    for (QTranslator* translator : QCoreApplication::instance()->findChildren<QTranslator*>(
             QStringLiteral("klb-qt-translations"), Qt::FindDirectChildrenOnly)) {
        QCoreApplication::removeTranslator(translator);
        delete translator;
    }
}

// Does not take out an earlier translator, so a change of language needs remove() first. Any
// language but the traditional one gets the zh_CN texts.
bool QtTranslations::install(Language language)
{
    const QString dir = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    const QString name =
        language == Language::traditional ? QStringLiteral("qtbase_zh_TW") : QStringLiteral("qtbase_zh_CN");
    auto* translator = new OnScreenTranslator(QCoreApplication::instance());
    translator->setObjectName(QStringLiteral("klb-qt-translations"));
    if (!translator->load(name, dir) || !QCoreApplication::installTranslator(translator)) {
        Console::line(QStringLiteral("translations: no %1 in %2; Qt's own dialogs and menus stay in English "
                                     "(install qt6-translations-l10n)")
                          .arg(name, dir));
        // A translator that failed is deleted at once, so it does not linger under the name
        // remove() looks for.
        delete translator;
        return false;
    }
    return true;
}

} // namespace klb
