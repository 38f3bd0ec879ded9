// The Traditional Chinese catalogue, compiled into the build, and Qt's own texts beside it; the
// Simplified sources stay as they are with no catalogue at all.
#include "apptranslations.h"
#include "myapp.h"
#include "qttranslations.h"

#include <QApplication>
#include <QTest>

using namespace klb;

class TestAppTranslations final : public QObject {
    Q_OBJECT

private slots:
    void simplifiedIsTheSource();
    void traditionalIsInstalled();
};

// Runs first: nothing is installed for Simplified, and every text reads as written.
void TestAppTranslations::simplifiedIsTheSource()
{
    QVERIFY(AppTranslations::install(Language::simplified));
    QCOMPARE(MyApp::title(), QStringLiteral("叩灵板"));
}

void TestAppTranslations::traditionalIsInstalled()
{
    QVERIFY2(AppTranslations::install(Language::traditional), "no :/i18n/koulingban_zh_Hant.qm in the build");
    QCOMPARE(MyApp::title(), QStringLiteral("叩靈板"));
    // Qt's own buttons in Traditional too (qt6-translations-l10n's qtbase_zh_TW).
    QVERIFY2(QtTranslations::install(Language::traditional), "qtbase_zh_TW was not loaded");
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Save"), QStringLiteral("儲存"));
}

QTEST_MAIN(TestAppTranslations)
#include "tst_apptranslations.moc"
