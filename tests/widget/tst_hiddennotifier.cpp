/*
 * Knocks on a real knock screen while its window is hidden, minimised or shown, and checks which
 * desktop notifications a fake notifier was asked for. open() stores the setting, builds the
 * navigator and the knock screen, and attaches the notifier under test to the screen's progress
 * line. Knocks then go in through the home page, and the texts are read from the fake, which keeps
 * the latest notification per key and counts the requests.
 */
#include "hiddennotifier.h"
#include "homefixture.h"
#include "progressline.h"
#include "settings.h"

#include <QTest>

using namespace klb;
using namespace klb::test;

// 圆满一轮 and 今日目标已圆满 on the desktop while the window is out of sight, with 隐藏时通知 on.
class TestHiddenNotifier final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void toldWhenUnseen_data();
    void toldWhenUnseen();
    void eachKindReplacesItsLast();

private:
    void open(bool notify);

    MemorySettingsStore m_file;
    std::unique_ptr<Settings> m_settings;
    FakeMeritStore m_store;
    FakeRecord m_record;
    TimerBoard m_timers;
    FakeNotifier m_notifier;
    std::unique_ptr<Navigator> m_nav;
    // Reached through m_nav and set anew by open(); not to be used once cleanup() has dropped the
    // navigator.
    MyHomePage* m_home = nullptr;
};

void TestHiddenNotifier::init()
{
    m_file.entries.clear();
    m_settings = std::make_unique<Settings>(m_file);
    // Rounds of 3 and a goal of 5 keep the two events on different knocks: the 3rd and the 5th.
    m_settings->setRoundSize(3);
    m_settings->setDailyGoal(5);
    m_record.kept = {};
    m_notifier.showing.clear();
    m_notifier.asked = 0;
}

void TestHiddenNotifier::cleanup()
{
    // The navigator was built with a pointer to the settings, so it goes first.
    m_nav.reset();
    m_settings.reset();
}

void TestHiddenNotifier::open(bool notify)
{
    m_settings->setNotifyWhenHidden(notify);
    m_nav = knockScreenNavigator(m_store, m_record, m_timers.factory(), std::make_shared<SoundLog>(), m_settings.get());
    m_home = openKnockScreen(*m_nav);
    QVERIFY(m_home);
    new HiddenNotifier(*m_nav, *m_home->progressLine(), *m_settings, m_notifier, m_nav.get());
}

void TestHiddenNotifier::toldWhenUnseen_data()
{
    QTest::addColumn<bool>("notify");
    QTest::addColumn<QString>("window");
    QTest::addColumn<int>("knocks");
    QTest::addColumn<QStringList>("told");
    const QStringList none;
    QTest::newRow("off, hidden") << false << "hidden" << 6 << none;
    QTest::newRow("on, window seen") << true << "shown" << 6 << none;
    QTest::newRow("on, hidden, no round yet") << true << "hidden" << 2 << none;
    QTest::newRow("on, hidden, a round") << true << "hidden" << 3
                                         << QStringList{"圆满一轮:第 1 轮 · 3 / 3 · 今日 3 / 5"};
    // Five knocks fill round 1 at the third and leave round 2 at 2 of 3 when the goal is met. The
    // expected texts stand in sorted order, as the test sorts what it finds.
    QTest::newRow("on, minimised, the goal")
        << true << "minimised" << 5
        << QStringList{"今日目标已圆满:第 2 轮 · 2 / 3 · 今日 5 / 5", "圆满一轮:第 1 轮 · 3 / 3 · 今日 3 / 5"};
}

void TestHiddenNotifier::toldWhenUnseen()
{
    QFETCH(bool, notify);
    QFETCH(QString, window);
    QFETCH(int, knocks);
    open(notify);
    if (window == u"hidden")
        m_nav->hide();
    else if (window == u"minimised")
        m_nav->showMinimized();
    for (int i = 0; i < knocks; ++i)
        m_home->add();
    QStringList showing;
    for (const auto& [key, shown] : m_notifier.showing)
        showing << shown.summary + u':' + shown.body;
    // Sorting makes the comparison independent of the order of the notifier's keys.
    showing.sort();
    QTEST(showing, "told");
    // As many requests as notifications showing means that none was asked for twice.
    QCOMPARE(m_notifier.asked, int(m_notifier.showing.size()));
}

// Rounds after the first replace its notification; the goal is told once a day.
void TestHiddenNotifier::eachKindReplacesItsLast()
{
    open(true);
    m_nav->hide();
    for (int i = 0; i < 9; ++i)
        m_home->add();
    // Rounds end at knocks 3, 6 and 9 and the goal is met at 5, which makes four requests. They
    // share two keys, so two notifications remain, the round's with the text of the third.
    QCOMPARE(m_notifier.asked, 4);
    QCOMPARE(m_notifier.showing.size(), std::size_t(2));
    QCOMPARE(m_notifier.showing.at(HiddenNotifier::roundKey).body, QStringLiteral("第 3 轮 · 3 / 3 · 今日 9 / 5"));
    QCOMPARE(m_notifier.showing.at(HiddenNotifier::goalKey).summary, QStringLiteral("今日目标已圆满"));
}

QTEST_MAIN(TestHiddenNotifier)
#include "tst_hiddennotifier.moc"
