#include "console.h"
#include "fakes.h"
#include "homefixture.h"
#include "knockanywhere.h"
#include "settings.h"
#include "windowactions.h"
#include "woodblockview.h"

#include <QTest>

using namespace klb;
using namespace klb::test;

// The knock from anywhere as the settings drive it, over the knock screen and a fake shortcut.
class TestKnockAnywhereSettings final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void offUntilTurnedOn();
    void pressKnocksAsAClick();
    void followsTheSettingsLive();
    void badCombinationReadsAsTheDefault_data();
    void badCombinationReadsAsTheDefault();
    void refusedIsSaidOnce();

private:
    void start() { m_knocker = std::make_unique<KnockAnywhere>(m_shortcut, *m_actions, *m_settings); }

    FakeMeritStore m_store;
    FakeRecord m_record;
    TimerBoard m_timers;
    std::shared_ptr<SoundLog> m_sounds;
    MemorySettingsStore m_settingsFile;
    std::unique_ptr<Settings> m_settings;
    FakeGlobalShortcut m_shortcut;
    std::unique_ptr<Navigator> m_nav;
    MyHomePage* m_home = nullptr;
    std::unique_ptr<WindowActions> m_actions;
    std::unique_ptr<KnockAnywhere> m_knocker;
    QStringList m_lines;
};

void TestKnockAnywhereSettings::init()
{
    m_store.entries = {};
    m_record.knocks = 0;
    m_sounds = std::make_shared<SoundLog>();
    m_settingsFile.entries.clear();
    m_settings = std::make_unique<Settings>(m_settingsFile);
    m_shortcut = FakeGlobalShortcut();
    m_lines.clear();
    Console::setSink([this](const QString& line) { m_lines << line; });
    m_nav = knockScreenNavigator(m_store, m_record, m_timers.factory(), m_sounds);
    m_home = openKnockScreen(*m_nav);
    QVERIFY(m_home);
    m_actions = std::make_unique<WindowActions>(*m_nav, *m_home);
}

void TestKnockAnywhereSettings::cleanup()
{
    m_knocker.reset();
    m_actions.reset();
    m_nav.reset();
    Console::setSink({});
}

void TestKnockAnywhereSettings::offUntilTurnedOn()
{
    start();
    QCOMPARE(m_shortcut.binds, 0);
    QVERIFY(!m_knocker->bound());
    m_settings->setBool(Settings::knockAnywhereKey, true);
    QVERIFY(m_knocker->bound());
    QCOMPARE(m_shortcut.bound, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_K));
}

void TestKnockAnywhereSettings::pressKnocksAsAClick()
{
    m_settings->setBool(Settings::knockAnywhereKey, true);
    start();
    m_shortcut.press();
    QTRY_COMPARE(m_home->credit(), 1);
    QCOMPARE(m_record.knocks, 1);
    QCOMPARE(m_sounds->count(QStringLiteral("qorvane:play")), 1);
    QCOMPARE(m_sounds->count(QStringLiteral("the_great_compassion_mantra:play")), 1);
}

void TestKnockAnywhereSettings::followsTheSettingsLive()
{
    m_settings->setBool(Settings::knockAnywhereKey, true);
    start();
    m_settings->setText(Settings::knockAnywhereShortcutKey, QStringLiteral("Ctrl+Shift+F9"));
    QCOMPARE(m_shortcut.bound, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F9));
    m_settings->setBool(Settings::knockAnywhereKey, false);
    QVERIFY(m_shortcut.bound.isEmpty());
    QVERIFY(!m_knocker->bound());
    m_shortcut.press();
    QTest::qWait(20);
    QCOMPARE(m_record.knocks, 0);
}

void TestKnockAnywhereSettings::badCombinationReadsAsTheDefault_data()
{
    QTest::addColumn<QString>("stored");
    QTest::newRow("two combinations") << QStringLiteral("Ctrl+K, Ctrl+L");
    QTest::newRow("no key") << QStringLiteral("Ctrl+Nothing");
}

void TestKnockAnywhereSettings::badCombinationReadsAsTheDefault()
{
    QFETCH(QString, stored);
    m_settingsFile.entries.insert(Settings::knockAnywhereKey, true);
    m_settingsFile.entries.insert(Settings::knockAnywhereShortcutKey, stored);
    start();
    QCOMPARE(m_shortcut.bound, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_K));
    QCOMPARE(m_lines.filter(Settings::knockAnywhereShortcutKey).size(), 1);
}

void TestKnockAnywhereSettings::refusedIsSaidOnce()
{
    m_shortcut.taken = QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_K);
    m_settings->setBool(Settings::knockAnywhereKey, true);
    start();
    QVERIFY(!m_knocker->bound());
    QCOMPARE(m_knocker->problem(), QStringLiteral("Ctrl+Alt+K is taken"));
    m_settings->setBool(Settings::knockAnywhereKey, false);
    m_settings->setBool(Settings::knockAnywhereKey, true);
    QCOMPARE(m_lines.filter(QStringLiteral("knock anywhere")).size(), 1);
    // The window's own keys still knock.
    QTest::keyClick(m_home->woodblock(), Qt::Key_Space);
    QCOMPARE(m_record.knocks, 1);
}

QTEST_MAIN(TestKnockAnywhereSettings)
#include "tst_knockanywhere_settings.moc"
