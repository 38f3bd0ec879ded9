/*
 * Builds one KnockSession on fake stores and timers and puts the tray icon, the mini woodblock,
 * the global shortcut, the statistics page and the knock screen over it in turn. A change goes in
 * through one view, through WindowActions or through the session itself, and the test then looks
 * for it in the session's merit, in the fake record, store or sound log, and in what the views
 * display. init() waits until the stored merit of 10 is loaded, so the expected numbers count on
 * from there. cleanup() takes the objects down in the reverse of the order they were built in,
 * because the later ones use the earlier.
 */
#include "apptranslations.h"
#include "fakes.h"
#include "homefixture.h"
#include "knockanywhere.h"
#include "knocksession.h"
#include "miniwoodblock.h"
#include "myapp.h"
#include "myhomepage.h"
#include "navigator.h"
#include "noticeoverlay.h"
#include "settings.h"
#include "statsfigures.h"
#include "statspage.h"
#include "trayicon.h"
#include "windowactions.h"
#include "woodblockview.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QScopeGuard>
#include <QTest>

using namespace klb;
using namespace klb::test;

namespace {

// Matches the text as displayed, so after a change of language an entry is found under its new
// text and no longer under the old one. Returns null when nothing matches.
QAction* menuAction(QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions())
        if (action->text() == text)
            return action;
    return nullptr;
}

} // namespace

// Each view over one session on fakes of its ports, and no knock screen unless the view is it: what
// one view does to the session, the others show, and none reaches into another.
class TestSessionViews final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void windowActionsGoThroughTheSession();
    void trayFollowsAndSwitchesTheSession();
    void miniWoodblockBobsOnlyOnKnocks_data();
    void miniWoodblockBobsOnlyOnKnocks();
    void shortcutKnocksTheSession();
    void statisticsScreenShowsTheSessionsMerit();
    void knockScreenSoundsAKnockFromOutside();
    void bigMeritGroupedBesideTheKnockScreen();
    void trayAndMiniWoodblockFollowTheLanguage();

private:
    // The knock screen as the window's first route, over the session.
    void addKnockScreen(Navigator& window, const std::shared_ptr<SoundLog>& sounds);

    // The fakes come before the session, the navigator and the actions built on them: members are
    // destroyed in reverse order, so the fakes go last.
    FakeMeritStore m_store;
    FakeRecord m_record;
    HeldUserFiles m_files;
    std::unique_ptr<TimerBoard> m_timers;
    MemorySettingsStore m_settingsFile;
    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<KnockSession> m_session;
    std::unique_ptr<Navigator> m_nav;
    std::unique_ptr<WindowActions> m_actions;
};

void TestSessionViews::init()
{
    m_store.entries = {{"credit", 10}};
    m_record.knocks = 0;
    m_timers = std::make_unique<TimerBoard>();
    m_settingsFile.entries.clear();
    m_settings = std::make_unique<Settings>(m_settingsFile);
    m_session = std::make_unique<KnockSession>(m_store, m_record, m_timers->factory());
    m_nav = std::make_unique<Navigator>(&MyApp::theme);
    // A plain widget stands at the first route, so nothing here can lean on a knock screen being
    // up.
    m_nav->addRoute(QStringLiteral("/"), [](Navigator&) { return new QWidget; });
    // The page gets the merit through a callback into m_session, so the session has to outlive the
    // navigator that holds the page.
    m_nav->addRoute(QStringLiteral("/stats_page"), [this](Navigator& nav) {
        return new StatsPage(
            nav, m_record, [this] { return m_session->credit(); }, m_files);
    });
    m_nav->pushNamed(QStringLiteral("/"));
    m_actions = std::make_unique<WindowActions>(*m_nav, *m_session);
    // Polled, so it holds whether the stored merit arrives at once or through the event loop. The
    // tests rely on 10 being loaded before they knock: a knock makes it 11.
    QTRY_COMPARE(m_session->credit(), 10);
}

void TestSessionViews::addKnockScreen(Navigator& window, const std::shared_ptr<SoundLog>& sounds)
{
    // The route keeps its own share of the sound log, which each player made for the screen writes
    // to. The screen is built from this function later, so the route has to be added before it is
    // pushed.
    window.addRoute(QStringLiteral("/"), [this, sounds](Navigator& nav) {
        return new MyHomePage(
            QStringLiteral("叩灵板"), nav, *m_session, *practiceBookOf(nav), m_store,
            [sounds] { return std::make_unique<FakeSoundPlayer>(sounds); }, m_record);
    });
}

void TestSessionViews::cleanup()
{
    // The actions refer to the navigator and the session, and the navigator's screens to the
    // session, so the session goes last.
    m_actions.reset();
    m_nav.reset();
    m_session.reset();
}

void TestSessionViews::windowActionsGoThroughTheSession()
{
    m_actions->knock();
    QTRY_COMPARE(m_session->credit(), 11);
    QCOMPARE(m_record.knocks, 1);
    m_actions->toggleAutoKnock();
    QVERIFY(m_session->autoKnockOn());
    // Auto-knock is one running timer: 1 while on, 0 once switched off again.
    QCOMPARE(m_timers->running(), 1);
    m_actions->toggleAutoKnock();
    QCOMPARE(m_timers->running(), 0);
    // Asked twice, it is one screen to go back from.
    m_actions->openStats();
    m_actions->openStats();
    QVERIFY(qobject_cast<StatsPage*>(m_nav->currentScreen()));
    m_nav->pop();
    QVERIFY(!qobject_cast<StatsPage*>(m_nav->currentScreen()));
}

void TestSessionViews::trayFollowsAndSwitchesTheSession()
{
    TrayIcon tray(*m_nav, *m_session, *practiceBookOf(*m_nav), *m_actions, *m_settings);
    // The tooltip is right from the start, before any change of the merit has been signalled.
    QCOMPARE(tray.toolTip(), TrayIcon::toolTipFor(10));
    QAction* sound = menuAction(tray.menu(), QStringLiteral("声音"));
    QAction* autoKnock = menuAction(tray.menu(), QStringLiteral("自动叩灵板"));
    QVERIFY(sound && autoKnock);
    QVERIFY(sound->isChecked());
    // The menu entry switches the session, the session writes the store, and the entry's tick then
    // shows the session's state.
    sound->trigger();
    QVERIFY(!m_session->soundOn());
    QVERIFY(!sound->isChecked());
    QCOMPARE(m_store.entries.value(QStringLiteral("sound")), QJsonValue(false));
    // Switched elsewhere, it shows here.
    m_session->toggleAutoKnock();
    QVERIFY(autoKnock->isChecked());
    menuAction(tray.menu(), QStringLiteral("叩一下"))->trigger();
    QTRY_COMPARE(tray.toolTip(), TrayIcon::toolTipFor(11));
}

void TestSessionViews::miniWoodblockBobsOnlyOnKnocks_data()
{
    QTest::addColumn<QString>("change");
    // QTEST below looks this column up by its name.
    QTest::addColumn<bool>("bobs");
    QTest::newRow("a knock") << "knock" << true;
    QTest::newRow("the sound switched") << "sound" << false;
    QTest::newRow("auto-knock switched") << "autoKnock" << false;
    QTest::newRow("a reset") << "reset" << false;
    QTest::newRow("a reload") << "reload" << false;
}

void TestSessionViews::miniWoodblockBobsOnlyOnKnocks()
{
    MiniWoodblock mini(*m_nav, *m_session, *practiceBookOf(*m_nav), *m_actions, *m_settings);
    QCOMPARE(mini.meritLabel()->text(), QStringLiteral("当前功德: 10"));
    mini.open();
    QVERIFY(QTest::qWaitForWindowExposed(&mini));
    // Opening the window must not start the movement itself, or the rows that expect none could
    // not tell what caused it.
    QVERIFY(!mini.woodblock()->isAnimating());
    // What is not named in the branches below runs as a reload, so a new kind of change needs a
    // branch of its own.
    QFETCH(QString, change);
    if (change == u"knock")
        m_session->knock();
    else if (change == u"sound")
        m_session->toggleSound();
    else if (change == u"autoKnock")
        m_session->toggleAutoKnock();
    else if (change == u"reset")
        m_session->resetMerit();
    else
        m_session->reloadCredit();
    // That nothing moves cannot be polled for. The short wait lets late signals arrive, such as
    // the merit read by a reload, while the movement after a knock must still be going on when it
    // ends.
    QTest::qWait(20);
    QTEST(mini.woodblock()->isAnimating(), "bobs");
    QCOMPARE(mini.meritLabel()->text(), QStringLiteral("当前功德: %1").arg(m_session->credit()));
}

void TestSessionViews::shortcutKnocksTheSession()
{
    FakeGlobalShortcut shortcut;
    // Switched on before KnockAnywhere is built, which therefore has to bind the shortcut from the
    // setting it finds.
    m_settings->setKnockAnywhere(true);
    KnockAnywhere anywhere(shortcut, *m_actions, *m_settings);
    QVERIFY(anywhere.bound());
    shortcut.press();
    shortcut.press();
    // Two presses are two knocks, in the merit (10 + 2) and in the record alike.
    QTRY_COMPARE(m_session->credit(), 12);
    QCOMPARE(m_record.knocks, 2);
}

void TestSessionViews::statisticsScreenShowsTheSessionsMerit()
{
    FakeBackupShelf shelf;
    NoUrls urls;
    FixedMetadata metadata(QStringLiteral("1.0.0"));
    // The fakes are handed over by address, so they are declared before the app and the window and
    // outlive both.
    MyApp app({
        .sounds = [] { return std::make_unique<FakeSoundPlayer>(std::make_shared<SoundLog>()); },
        .session = m_session.get(),
        .store = &m_store,
        .metadata = &metadata,
        .urls = &urls,
        .latestVersion = [] { return QtFuture::makeReadyFuture(QString()); },
        .links = {},
        .record = &m_record,
        .files = &m_files,
        .settings = nullptr,
        .backups = &shelf,
        .openMiniWindow = {},
    });
    std::unique_ptr<Navigator> window = app.build();
    m_session->knock();
    QTRY_COMPARE(m_session->credit(), 11);
    // Opened after the knock, so the page must show the session's 11 and not the 10 loaded at the
    // start.
    window->pushNamed(QStringLiteral("/stats_page"));
    auto* stats = qobject_cast<StatsPage*>(window->currentScreen());
    QVERIFY(stats);
    QCOMPARE(stats->figures()->figure(QStringLiteral("当前功德"))->text(), QStringLiteral("11"));
    // A restored backup's merit: the session reads it again, and the knock screen shows it.
    m_store.entries.insert(QStringLiteral("credit"), 99);
    // Sent by hand in place of a real restore. The store was changed behind the session's back, so
    // 99 can only come from reading it again.
    emit stats->meritRestored();
    QTRY_COMPARE(m_session->credit(), 99);
    window->pop();
    auto* home = qobject_cast<MyHomePage*>(window->currentScreen());
    QVERIFY(home);
    // The knock screen lay under the statistics page meanwhile, and still has to show the new
    // merit once it is back on top.
    QTRY_COMPARE(home->meritLabel()->text(), QStringLiteral("当前功德: 99"));
}

void TestSessionViews::knockScreenSoundsAKnockFromOutside()
{
    auto sounds = std::make_shared<SoundLog>();
    // A window of its own beside m_nav. As a local it is destroyed before cleanup() resets the
    // session its screen uses.
    Navigator window(&MyApp::theme);
    addKnockScreen(window, sounds);
    window.pushNamed(QStringLiteral("/"));
    window.resize(400, 700);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    auto* home = qobject_cast<MyHomePage*>(window.currentScreen());
    QVERIFY(home);
    QCOMPARE(home->meritLabel()->text(), QStringLiteral("当前功德: 10"));
    // m_actions belongs to m_nav; these actions belong to this window, whose notices are checked
    // below.
    WindowActions actions(window, *m_session);
    actions.knock();
    // At once, not at the next build.
    QCOMPARE(sounds->count(QStringLiteral("qorvane:play")), 1);
    QCOMPARE(sounds->count(QStringLiteral("the_great_compassion_mantra:play")), 1);
    QTRY_COMPARE(home->meritLabel()->text(), QStringLiteral("当前功德: 11"));
    QVERIFY(home->woodblock()->isAnimating());
    // Auto-knock switched from outside: the screen says so, and its ticks sound one knock each.
    actions.toggleAutoKnock();
    QCOMPARE(window.notice()->text(), QStringLiteral("已开启自动叩灵板"));
    // One tick is one auto-knock, so the plays go from 1 to 2.
    m_timers->tickAll();
    QCOMPARE(sounds->count(QStringLiteral("qorvane:play")), 2);
    m_session->toggleSound();
    // Switching the sound off from outside stops the mantra that the first knock started.
    QCOMPARE(sounds->count(QStringLiteral("the_great_compassion_mantra:stop")), 1);
    QVERIFY(!home->mantraPlaying());
    actions.toggleAutoKnock();
    QCOMPARE(window.notice()->text(), QStringLiteral("已关闭自动叩灵板"));
    QCOMPARE(m_timers->running(), 0);
}

// The tray's tooltip and 小木板 group a long count in threes; the knock screen's merit line keeps it plain.
void TestSessionViews::bigMeritGroupedBesideTheKnockScreen()
{
    // init() has already loaded 10, so the new figure needs a reload, and the wait makes sure the
    // views below are built with it.
    m_store.entries = {{"credit", 1234567}};
    m_session->reloadCredit();
    QTRY_COMPARE(m_session->credit(), 1234567);
    TrayIcon tray(*m_nav, *m_session, *practiceBookOf(*m_nav), *m_actions, *m_settings);
    QCOMPARE(tray.toolTip(), QStringLiteral("叩灵板 · 当前功德: 1,234,567"));
    MiniWoodblock mini(*m_nav, *m_session, *practiceBookOf(*m_nav), *m_actions, *m_settings);
    QCOMPARE(mini.meritLabel()->text(), QStringLiteral("当前功德: 1,234,567"));
    auto sounds = std::make_shared<SoundLog>();
    Navigator window(&MyApp::theme);
    addKnockScreen(window, sounds);
    window.pushNamed(QStringLiteral("/"));
    auto* home = qobject_cast<MyHomePage*>(window.currentScreen());
    QVERIFY(home);
    QCOMPARE(home->meritLabel()->text(), QStringLiteral("当前功德: 1234567"));
}

// A catalogue put in or taken out while they are up: the tray's menu and tooltip and 小木板's merit
// line say their texts again, with no restart.
void TestSessionViews::trayAndMiniWoodblockFollowTheLanguage()
{
    TrayIcon tray(*m_nav, *m_session, *practiceBookOf(*m_nav), *m_actions, *m_settings);
    // The menu is searched for 小木板 below, so the mini window is added first; its action does
    // nothing here.
    tray.addMiniWindow([] {});
    MiniWoodblock mini(*m_nav, *m_session, *practiceBookOf(*m_nav), *m_actions, *m_settings);
    QVERIFY(menuAction(tray.menu(), QStringLiteral("自动叩灵板")));
    QCOMPARE(mini.meritLabel()->text(), QStringLiteral("当前功德: 10"));

    QVERIFY(AppTranslations::install(Language::traditional));
    // A failed check returns from the test at once; the guard still takes the catalogue out, so
    // the next test starts in the source language. When the test passes, remove() runs a second
    // time.
    auto back = qScopeGuard([] { AppTranslations::remove(); });
    // Polled, as the views may hear of the new language only once the event loop runs.
    QTRY_VERIFY(menuAction(tray.menu(), QStringLiteral("自動叩靈板")));
    for (const char* text : {"叩一下", "聲音", "功德記錄", "小木板", "退出"})
        QVERIFY2(menuAction(tray.menu(), QString::fromUtf8(text)), text);
    QCOMPARE(tray.toolTip(), QStringLiteral("叩靈板 · 當前功德: 10"));
    QTRY_COMPARE(mini.meritLabel()->text(), QStringLiteral("當前功德: 10"));

    // Taking the catalogue out has to bring the source texts back, not leave the last translation
    // standing.
    AppTranslations::remove();
    QTRY_VERIFY(menuAction(tray.menu(), QStringLiteral("自动叩灵板")));
    QVERIFY(menuAction(tray.menu(), QStringLiteral("功德记录")));
    QTRY_COMPARE(mini.meritLabel()->text(), QStringLiteral("当前功德: 10"));
}

QTEST_MAIN(TestSessionViews)
#include "tst_sessionviews.moc"
