#include "deskfixture.h"
#include "fakes.h"
#include "myapp.h"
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
    void trayGoingShowsTheHiddenWindow_data();
    void trayGoingShowsTheHiddenWindow();
    void trayBackIsShownTheIconUntilItTakesIt_data();
    void trayBackIsShownTheIconUntilItTakesIt();
    void trayIconSettingAppliesLive();
    void quitCloses();
    void iconFollowsTheWindowsScheme();

private:
    QAction* action(const QString& text) const;

    KnockScreenDesk m_desk;
    std::unique_ptr<TrayIcon> m_tray;
};

// The window's icon drawn in the dark scheme: the tray shows that one.
void TestTrayIcon::iconFollowsTheWindowsScheme()
{
    const ColorScheme dark = ColorScheme::darkFromSeed(MyApp::seedColour);
    const auto tile = [](const QIcon& icon) { return icon.pixmap(QSize(64, 64)).toImage().pixel(32, 6); };
    m_desk.nav->setWindowIcon(MyApp::icon());
    const QRgb light = tile(m_tray->icon());
    QVERIFY2(qRed(light) > 2 * qGreen(light), "the light tile is the brand's red");
    m_desk.nav->setWindowIcon(MyApp::icon(&dark));
    const QRgb darkTile = tile(m_tray->icon());
    QVERIFY2(qAbs(qRed(darkTile) - qGreen(darkTile)) < 24 && qGray(darkTile) < 110,
             "the dark tile is the dark neutral");
    m_desk.nav->setWindowIcon(MyApp::icon());
    QCOMPARE(tile(m_tray->icon()), light);
}

void TestTrayIcon::init()
{
    QVERIFY(m_desk.open());
    m_tray = std::make_unique<TrayIcon>(*m_desk.nav, *m_desk.session, *practiceBookOf(*m_desk.nav), *m_desk.actions,
                                        *m_desk.settings);
}

void TestTrayIcon::cleanup()
{
    m_tray.reset();
    m_desk.close();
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
    m_desk.home->toggleAutoKnock();
    QVERIFY(action(QStringLiteral("自动叩灵板"))->isChecked());
    action(QStringLiteral("自动叩灵板"))->trigger();
    QVERIFY(!m_desk.home->autoKnockOn());
    QVERIFY(!action(QStringLiteral("自动叩灵板"))->isChecked());
    action(QStringLiteral("声音"))->trigger();
    QVERIFY(!m_desk.home->soundOn());
    QTRY_VERIFY(!action(QStringLiteral("声音"))->isChecked());

    action(QStringLiteral("功德记录"))->trigger();
    QCOMPARE(m_desk.nav->screenCount(), 2);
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
    QTRY_COMPARE(m_desk.home->credit(), 1);
    QCOMPARE(m_desk.store.entries.value(QStringLiteral("credit")).toInteger(), 1);
    QCOMPARE(m_desk.record.knocks, 1);
    QCOMPARE(m_desk.sounds->count(QStringLiteral("qorvane:play")), 1);
    QVERIFY(m_desk.home->mantraPlaying());
    QCOMPARE(m_desk.sounds->count(QStringLiteral("the_great_compassion_mantra:play")), 1);
    // Nothing else a click of the icon might do knocks.
    m_tray->activate(QSystemTrayIcon::DoubleClick);
    m_tray->activate(QSystemTrayIcon::Context);
    QTest::qWait(50);
    QCOMPARE(m_desk.record.knocks, 1);
}

void TestTrayIcon::toolTipAtMostOnceASecond()
{
    QCOMPARE(m_tray->toolTip(), QStringLiteral("叩灵板 · 当前功德: 0"));
    m_desk.home->add();
    QTRY_COMPARE_WITH_TIMEOUT(m_tray->toolTip(), QStringLiteral("叩灵板 · 当前功德: 1"), 3000);
    // Just shown: four more within the second show together, once, at its end.
    for (int i = 0; i < 4; ++i)
        m_desk.home->add();
    QTRY_COMPARE(m_desk.home->credit(), 5);
    QCOMPARE(m_tray->toolTip(), QStringLiteral("叩灵板 · 当前功德: 1"));
    QTRY_COMPARE_WITH_TIMEOUT(m_tray->toolTip(), QStringLiteral("叩灵板 · 当前功德: 5"), 3000);
}

void TestTrayIcon::noHostNeverHides()
{
    QVERIFY(!m_tray->hostPresent());
    m_tray->activate(QSystemTrayIcon::Trigger);
    QVERIFY(m_desk.nav->isVisible());
    m_tray->toggleWindow();
    QVERIFY(m_desk.nav->isVisible());
    emit m_tray->menu()->aboutToShow();
    QVERIFY(!action(QStringLiteral("隐藏窗口"))->isEnabled());
    // Hidden by other means, the icon's click brings it back.
    m_desk.nav->hide();
    m_tray->activate(QSystemTrayIcon::Trigger);
    QVERIFY(m_desk.nav->isVisible());
}

// A tray that crashes or restarts while the window is hidden in it: the window comes back, unless
// another of the app's windows (小木板) is there to bring it back.
void TestTrayIcon::trayGoingShowsTheHiddenWindow_data()
{
    QTest::addColumn<bool>("otherWindow");
    QTest::addColumn<bool>("shown");
    QTest::newRow("the window hidden in the tray") << false << true;
    QTest::newRow("another window shown") << true << false;
}

void TestTrayIcon::trayGoingShowsTheHiddenWindow()
{
    QFETCH(bool, otherWindow);
    QFETCH(bool, shown);
    FakeTrayHost host;
    host.set(true);
    m_tray->followHost(host);
    QVERIFY(m_tray->hostPresent());
    m_tray->activate(QSystemTrayIcon::Trigger);
    QVERIFY(!m_desk.nav->isVisible());
    QWidget other;
    if (otherWindow)
        other.show();
    host.set(false);
    QCOMPARE(m_desk.nav->isVisible(), shown);
    QVERIFY(!m_tray->hostPresent());
    // Back, and the window stays as it is.
    host.set(true);
    QCOMPARE(m_desk.nav->isVisible(), shown);
    m_tray.reset();
}

// A tray that comes back is asked whether it holds the icon, and shown it anew while it does not,
// a bounded number of times.
void TestTrayIcon::trayBackIsShownTheIconUntilItTakesIt_data()
{
    QTest::addColumn<bool>("listed");
    QTest::addColumn<int>("asked");
    QTest::newRow("taken at once") << true << 1;
    QTest::newRow("never taken") << false << 4;
}

void TestTrayIcon::trayBackIsShownTheIconUntilItTakesIt()
{
    QFETCH(bool, listed);
    QFETCH(int, asked);
    FakeTrayHost host;
    host.set(true);
    m_tray->setLookAgainAfter(std::chrono::milliseconds(10));
    m_tray->followHost(host);
    host.set(false);
    host.listed = listed;
    host.set(true);
    QTRY_COMPARE(host.asked, asked);
    QVERIFY(m_tray->isShown());
    m_tray.reset();
}

void TestTrayIcon::trayIconSettingAppliesLive()
{
    QVERIFY(m_tray->isShown());
    m_desk.settings->setTrayIcon(false);
    QVERIFY(!m_tray->isShown());
    // And a window hidden meanwhile comes back, for the icon that brought it is gone.
    m_desk.nav->hide();
    m_desk.settings->setTrayIcon(true);
    m_desk.settings->setTrayIcon(false);
    QVERIFY(m_desk.nav->isVisible());
    m_desk.settings->setTrayIcon(true);
    QVERIFY(m_tray->isShown());
}

void TestTrayIcon::quitCloses()
{
    m_desk.settings->setCloseToTray(true);
    action(QStringLiteral("退出"))->trigger();
    QVERIFY(!m_desk.nav->isVisible());
}

QTEST_MAIN(TestTrayIcon)
#include "tst_trayicon.moc"
