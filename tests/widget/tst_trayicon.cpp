#include "fakes.h"
#include "homefixture.h"
#include "myhomepage.h"
#include "navigator.h"
#include "settings.h"
#include "statspage.h"
#include "trayicon.h"
#include "windowactions.h"

#include <QMenu>
#include <QTest>

using namespace klb;
using namespace klb::test;

// The tray icon's menu, clicks and tooltip over the knock screen, offscreen, where no tray host is
// present (so the window must never be hidden).
class TestTrayIcon final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void menuMirrorsTheKnockScreen();
    void eachWayKnocksOnce_data();
    void eachWayKnocksOnce();
    void toolTipAtMostOnceASecond();
    void noHostNeverHides();
    void trayIconSettingAppliesLive();
    void quitCloses();

private:
    QAction* action(const QString& text) const;

    FakeMeritStore m_store;
    FakeRecord m_record;
    TimerBoard m_timers;
    std::shared_ptr<SoundLog> m_sounds;
    MemorySettingsStore m_settingsFile;
    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<Navigator> m_nav;
    MyHomePage* m_home = nullptr;
    std::unique_ptr<WindowActions> m_actions;
    std::unique_ptr<TrayIcon> m_tray;
};

void TestTrayIcon::init()
{
    m_store.entries = {};
    m_record.knocks = 0;
    m_record.kept = {};
    m_sounds = std::make_shared<SoundLog>();
    m_settingsFile.entries.clear();
    m_settings = std::make_unique<Settings>(m_settingsFile);
    m_nav = knockScreenNavigator(m_store, m_record, m_timers.factory(), m_sounds);
    m_nav->addRoute(QStringLiteral("/stats_page"), [](Navigator&) { return new QWidget; });
    m_home = openKnockScreen(*m_nav);
    QVERIFY(m_home);
    m_actions = std::make_unique<WindowActions>(*m_nav, *m_home);
    m_tray = std::make_unique<TrayIcon>(*m_nav, *m_home, *m_actions, *m_settings);
}

void TestTrayIcon::cleanup()
{
    m_tray.reset();
    m_actions.reset();
    m_nav.reset();
    m_home = nullptr;
}

QAction* TestTrayIcon::action(const QString& text) const
{
    for (QAction* a : m_tray->menu()->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

void TestTrayIcon::menuMirrorsTheKnockScreen()
{
    QStringList texts;
    for (QAction* a : m_tray->menu()->actions())
        if (!a->isSeparator())
            texts << a->text();
    QCOMPARE(texts, (QStringList{QStringLiteral("叩一下"), QStringLiteral("自动叩灵板"), QStringLiteral("声音"),
                                 QStringLiteral("功德记录"), QStringLiteral("隐藏窗口"), QStringLiteral("退出")}));
    QVERIFY(action(QStringLiteral("声音"))->isChecked());
    QVERIFY(!action(QStringLiteral("自动叩灵板"))->isChecked());

    // Changed in the window, shown in the menu; changed in the menu, done in the window.
    m_home->toggleAutoKnock();
    QVERIFY(action(QStringLiteral("自动叩灵板"))->isChecked());
    action(QStringLiteral("自动叩灵板"))->trigger();
    QVERIFY(!m_home->autoKnockOn());
    QVERIFY(!action(QStringLiteral("自动叩灵板"))->isChecked());
    action(QStringLiteral("声音"))->trigger();
    QVERIFY(!m_home->soundOn());
    QTRY_VERIFY(!action(QStringLiteral("声音"))->isChecked());

    action(QStringLiteral("功德记录"))->trigger();
    QCOMPARE(m_nav->screenCount(), 2);
}

void TestTrayIcon::eachWayKnocksOnce_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("menu 叩一下") << QStringLiteral("menu");
    QTest::newRow("middle click") << QStringLiteral("middle");
}

// One knock exactly as a click: merit, record, the knock sound and the mantra's start.
void TestTrayIcon::eachWayKnocksOnce()
{
    QFETCH(QString, way);
    if (way == QLatin1String("menu"))
        action(QStringLiteral("叩一下"))->trigger();
    else
        m_tray->activate(QSystemTrayIcon::MiddleClick);
    QTRY_COMPARE(m_home->credit(), 1);
    QCOMPARE(m_store.entries.value(QStringLiteral("credit")).toInteger(), 1);
    QCOMPARE(m_record.knocks, 1);
    QCOMPARE(m_sounds->count(QStringLiteral("qorvane:play")), 1);
    QVERIFY(m_home->mantraPlaying());
    QCOMPARE(m_sounds->count(QStringLiteral("the_great_compassion_mantra:play")), 1);
    // Nothing else a click of the icon might do knocks.
    m_tray->activate(QSystemTrayIcon::DoubleClick);
    m_tray->activate(QSystemTrayIcon::Context);
    QTest::qWait(50);
    QCOMPARE(m_record.knocks, 1);
}

void TestTrayIcon::toolTipAtMostOnceASecond()
{
    QCOMPARE(m_tray->toolTip(), QStringLiteral("叩灵板 · 当前功德: 0"));
    m_home->add();
    QTRY_COMPARE_WITH_TIMEOUT(m_tray->toolTip(), QStringLiteral("叩灵板 · 当前功德: 1"), 3000);
    // Just shown: four more within the second show together, once, at its end.
    for (int i = 0; i < 4; ++i)
        m_home->add();
    QTRY_COMPARE(m_home->credit(), 5);
    QCOMPARE(m_tray->toolTip(), QStringLiteral("叩灵板 · 当前功德: 1"));
    QTRY_COMPARE_WITH_TIMEOUT(m_tray->toolTip(), QStringLiteral("叩灵板 · 当前功德: 5"), 3000);
}

void TestTrayIcon::noHostNeverHides()
{
    QVERIFY(!m_tray->hostPresent());
    m_tray->activate(QSystemTrayIcon::Trigger);
    QVERIFY(m_nav->isVisible());
    m_tray->toggleWindow();
    QVERIFY(m_nav->isVisible());
    emit m_tray->menu()->aboutToShow();
    QVERIFY(!action(QStringLiteral("隐藏窗口"))->isEnabled());
    // Hidden by other means, the icon's click brings it back.
    m_nav->hide();
    m_tray->activate(QSystemTrayIcon::Trigger);
    QVERIFY(m_nav->isVisible());
}

void TestTrayIcon::trayIconSettingAppliesLive()
{
    QVERIFY(m_tray->isShown());
    m_settings->setBool(Settings::trayIconKey, false);
    QVERIFY(!m_tray->isShown());
    // And a window hidden meanwhile comes back, for the icon that brought it is gone.
    m_nav->hide();
    m_settings->setBool(Settings::trayIconKey, true);
    m_settings->setBool(Settings::trayIconKey, false);
    QVERIFY(m_nav->isVisible());
    m_settings->setBool(Settings::trayIconKey, true);
    QVERIFY(m_tray->isShown());
}

void TestTrayIcon::quitCloses()
{
    m_settings->setBool(Settings::closeToTrayKey, true);
    action(QStringLiteral("退出"))->trigger();
    QVERIFY(!m_nav->isVisible());
}

QTEST_MAIN(TestTrayIcon)
#include "tst_trayicon.moc"
