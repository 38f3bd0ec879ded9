// 设置 → 语言: the choice bound to display/language, and a change applied at once: the catalogues
// swapped and every screen built again in the new script, the user still where they were.
#include "apptranslations.h"
#include "dialogoverlay.h"
#include "fakes.h"
#include "homefixture.h"
#include "languagesection.h"
#include "languagesetup.h"
#include "navigator.h"
#include "settings.h"
#include "settingspage.h"

#include <QComboBox>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace klb;
using namespace klb::test;

namespace {

bool showsText(const QWidget* screen, const QString& text)
{
    const QList<QLabel*> labels = screen ? screen->findChildren<QLabel*>() : QList<QLabel*>();
    return std::any_of(labels.cbegin(), labels.cend(), [&](const QLabel* l) { return l->text() == text; });
}

} // namespace

class TestLanguageSection final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void showsWhatIsSet_data();
    void showsWhatIsSet();
    void choiceIsWritten_data();
    void choiceIsWritten();
    void switchesLive();
    void openDialogIsDismissed();

private:
    void open();
    SettingsPage* page() const { return qobject_cast<SettingsPage*>(m_nav->currentScreen()); }
    QComboBox* choice() const { return page() ? page()->findChild<QComboBox*>(QStringLiteral("language")) : nullptr; }

    MemorySettingsStore m_file;
    std::unique_ptr<Settings> m_settings;
    FakeMeritStore m_store;
    FakeRecord m_record;
    TimerBoard m_timers;
    std::unique_ptr<Navigator> m_nav;
};

void TestLanguageSection::init()
{
    m_file.entries.clear();
    m_settings = std::make_unique<Settings>(m_file);
}

void TestLanguageSection::cleanup()
{
    m_nav.reset();
    m_settings.reset();
    AppTranslations::remove();
}

void TestLanguageSection::open()
{
    m_nav = knockScreenNavigator(m_store, m_record, m_timers.factory(), std::make_shared<SoundLog>(), m_settings.get());
    Settings* settings = m_settings.get();
    m_nav->addRoute(QStringLiteral("/settings_page"),
                    [settings](Navigator& nav) -> QWidget* { return new SettingsPage(nav, *settings); });
    MyHomePage* home = openKnockScreen(*m_nav, true);
    QVERIFY(home);
    home->openSettings();
    QTRY_VERIFY(choice());
}

// The names are the languages' own, whichever is set; a value of none of the three shows the default.
void TestLanguageSection::showsWhatIsSet_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("unset") << QVariant() << QStringLiteral("简体中文");
    QTest::newRow("zh_Hans") << QVariant(QStringLiteral("zh_Hans")) << QStringLiteral("简体中文");
    QTest::newRow("zh_Hant") << QVariant(QStringLiteral("zh_Hant")) << QStringLiteral("繁體中文");
    QTest::newRow("system") << QVariant(QStringLiteral("system")) << QStringLiteral("跟随系统");
    QTest::newRow("bad") << QVariant(QStringLiteral("zh_TW")) << QStringLiteral("简体中文");
    QTest::newRow("empty") << QVariant(QString()) << QStringLiteral("简体中文");
}

void TestLanguageSection::showsWhatIsSet()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, shown);
    if (stored.isValid())
        m_file.entries.insert(Settings::languageKey, stored);
    LanguageSection section(*m_settings);
    QCOMPARE(section.choice()->currentText(), shown);
    QCOMPARE(section.choice()->count(), 3);
    // A change made elsewhere shows too.
    m_settings->setLanguage(QStringLiteral("zh_Hant"));
    QCOMPARE(section.choice()->currentText(), QStringLiteral("繁體中文"));
}

// Chosen by the keyboard from 简体中文: the value written, and nothing written before a choice.
void TestLanguageSection::choiceIsWritten_data()
{
    QTest::addColumn<int>("downs");
    QTest::addColumn<QString>("written");
    QTest::newRow("繁體中文") << 1 << QStringLiteral("zh_Hant");
    QTest::newRow("跟随系统") << 2 << QStringLiteral("system");
    QTest::newRow("back to 简体中文") << -1 << QStringLiteral("zh_Hans");
}

void TestLanguageSection::choiceIsWritten()
{
    QFETCH(int, downs);
    QFETCH(QString, written);
    if (downs < 0)
        m_settings->setLanguage(QStringLiteral("zh_Hant"));
    LanguageSection section(*m_settings);
    const bool hadValue = m_file.entries.contains(Settings::languageKey);
    QCOMPARE(hadValue, downs < 0);
    for (int i = 0; i < std::abs(downs); ++i)
        QTest::keyClick(section.choice(), downs < 0 ? Qt::Key_Up : Qt::Key_Down);
    QCOMPARE(m_file.entries.value(Settings::languageKey).toString(), written);
    QCOMPARE(m_settings->language(), written);
}

// From 设置 scrolled to 语言: every screen says its texts in Traditional, and in Simplified again,
// with 设置 still on top of the knock screen, scrolled and focused as it was.
void TestLanguageSection::switchesLive()
{
    LanguageSetup::follow(*m_settings, *this);
    open();
    m_nav->setTitle(&MyApp::title);
    QCOMPARE(m_nav->windowTitle(), QStringLiteral("叩灵板"));
    const QPointer<QWidget> home = m_nav->findChild<MyHomePage*>();
    QVERIFY(showsText(page(), QStringLiteral("设置")));
    auto* area = page()->findChild<QScrollArea*>();
    QVERIFY(area);
    m_nav->resize(400, 400); // short enough for 设置 to scroll
    QTRY_VERIFY(area->verticalScrollBar()->maximum() > 0);
    choice()->setFocus(Qt::TabFocusReason);
    area->ensureWidgetVisible(choice());
    const int scrolled = area->verticalScrollBar()->value();
    QVERIFY(scrolled > 0);
    const SettingsPage* before = page();

    QTest::keyClick(choice(), Qt::Key_Down);
    QCOMPARE(m_settings->language(), QStringLiteral("zh_Hant"));
    QTRY_VERIFY(page() && page() != before);
    QVERIFY(showsText(page(), QStringLiteral("設定")));
    QVERIFY(!showsText(page(), QStringLiteral("设置")));
    QCOMPARE(m_nav->screenCount(), 2);
    QCOMPARE(m_nav->windowTitle(), QStringLiteral("叩靈板"));
    // The knock screen below, built again too: the old one gone, the new one in Traditional.
    QTRY_VERIFY(home.isNull());
    const auto* knock = m_nav->findChild<MyHomePage*>();
    QVERIFY(knock && knock->isHidden());
    QVERIFY(showsText(knock, QStringLiteral("當前功德: 0")));
    QCOMPARE(choice()->currentText(), QStringLiteral("繁體中文"));
    QTRY_COMPARE(QApplication::focusWidget(), choice());
    auto* again = page()->findChild<QScrollArea*>();
    QTRY_COMPARE(again->verticalScrollBar()->value(), scrolled);

    const SettingsPage* traditional = page();
    QTest::keyClick(choice(), Qt::Key_Up);
    QCOMPARE(m_settings->language(), QStringLiteral("zh_Hans"));
    QTRY_VERIFY(page() && page() != traditional);
    QVERIFY(showsText(page(), QStringLiteral("设置")));
    QCOMPARE(QCoreApplication::translate("klb", "叩灵板"), QStringLiteral("叩灵板"));
}

// A dialog open when the language changes belongs to a screen that is built again: it is
// dismissed, and the screens below are the new ones.
void TestLanguageSection::openDialogIsDismissed()
{
    LanguageSetup::follow(*m_settings, *this);
    open();
    const QPointer<QWidget> before = m_nav->currentScreen();
    auto* dialog = new DialogOverlay(m_nav->scheme(), QStringLiteral("重置"), QStringLiteral("您确定要重置功德吗?"));
    m_nav->showDialog(dialog);
    QCOMPARE(m_nav->currentDialog(), dialog);
    m_settings->setLanguage(QStringLiteral("zh_Hant"));
    QTRY_VERIFY(before.isNull());
    QCOMPARE(m_nav->currentDialog(), nullptr);
    QVERIFY(showsText(page(), QStringLiteral("設定")));
}

QTEST_MAIN(TestLanguageSection)
#include "tst_languagesection.moc"
