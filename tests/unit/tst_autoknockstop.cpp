/*
 * Checks when auto-knock switches itself off and how its period follows a change. One table puts
 * counts straight to AutoKnockStop::stops; another runs a whole session over fakes, with the
 * settings filled in first, AutoKnockStop attached last, and time driven by tickAll instead of by
 * waiting. The two meet in the session's on/off state: the test ticks until the rule has turned it
 * off, then compares the number of ticks.
 */
#include "autoknockstop.h"
#include "fakes.h"
#include "knocksession.h"
#include "settings.h"
#include "sitting.h"

#include <QTest>

using namespace klb;
using namespace klb::test;

// 自动叩击停止于's rules, and auto-knock over the session switched off by them.
class TestAutoKnockStop final : public QObject {
    Q_OBJECT

private slots:
    void rules_data();
    void rules();
    void autoKnockStopsItself_data();
    void autoKnockStopsItself();
    void pace();
};

// The rows stand on both sides of each limit. A round is full on an exact multiple, so 216 with
// rounds of 108 stops while 107 and 109 do not. A goal stops only on the very knock that reaches
// it, 500 but not 501, so auto-knock can go on past a goal already met. A size or goal of 0 means
// none is set.
void TestAutoKnockStop::rules_data()
{
    QTest::addColumn<int>("rule");
    QTest::addColumn<qint64>("today");
    QTest::addColumn<qint64>("sitting");
    QTest::addColumn<bool>("bySitting");
    QTest::addColumn<int>("roundSize");
    QTest::addColumn<int>("goal");
    QTest::addColumn<bool>("stops");
    const int never = AutoKnockStop::never, round = AutoKnockStop::roundDone, goal = AutoKnockStop::goalMet;
    QTest::newRow("never, round full") << never << qint64(108) << qint64(0) << false << 108 << 108 << false;
    QTest::newRow("round: the knock that fills it") << round << qint64(216) << qint64(0) << false << 108 << 0 << true;
    QTest::newRow("round: one short") << round << qint64(107) << qint64(0) << false << 108 << 0 << false;
    QTest::newRow("round: the next round opened") << round << qint64(109) << qint64(0) << false << 108 << 0 << false;
    QTest::newRow("round: no rounds set") << round << qint64(108) << qint64(0) << false << 0 << 0 << false;
    // bySitting changes the count that rounds are measured on: 130 is no multiple of 27 but the
    // sitting's 27 is. In the next row today's 108 would fill a fourth round, yet the sitting's 5
    // decides. Goals keep to today's count either way.
    QTest::newRow("round: by the sitting's count") << round << qint64(130) << qint64(27) << true << 27 << 0 << true;
    QTest::newRow("round: the sitting's, not today's") << round << qint64(108) << qint64(5) << true << 27 << 0 << false;
    QTest::newRow("goal: the knock that meets it") << goal << qint64(500) << qint64(3) << false << 0 << 500 << true;
    QTest::newRow("goal: met before, going on") << goal << qint64(501) << qint64(3) << false << 0 << 500 << false;
    QTest::newRow("goal: none set") << goal << qint64(500) << qint64(0) << false << 0 << 0 << false;
    QTest::newRow("goal: today's, with the sitting shown")
        << goal << qint64(500) << qint64(3) << true << 0 << 500 << true;
}

void TestAutoKnockStop::rules()
{
    QFETCH(int, rule);
    QFETCH(qint64, today);
    QFETCH(qint64, sitting);
    QFETCH(bool, bySitting);
    QFETCH(int, roundSize);
    QFETCH(int, goal);
    QTEST(AutoKnockStop::stops(AutoKnockStop::Rule(rule), today, sitting, bySitting, roundSize, goal), "stops");
}

void TestAutoKnockStop::autoKnockStopsItself_data()
{
    QTest::addColumn<int>("rule");
    QTest::addColumn<bool>("showSitting");
    QTest::addColumn<int>("knocks"); // auto-knock's, until it is off; 0 = still on after 50
    // Today already holds 20 knocks: rounds of 9 fill at 27, the goal is 30.
    QTest::newRow("不停止") << int(AutoKnockStop::never) << false << 0;
    QTest::newRow("本轮圆满, today's rounds") << int(AutoKnockStop::roundDone) << false << 7;
    QTest::newRow("本轮圆满, the sitting's rounds") << int(AutoKnockStop::roundDone) << true << 9;
    QTest::newRow("今日目标") << int(AutoKnockStop::goalMet) << false << 10;
}

void TestAutoKnockStop::autoKnockStopsItself()
{
    QFETCH(int, rule);
    QFETCH(bool, showSitting);
    QFETCH(int, knocks);
    FakeMeritStore store;
    FakeRecord record;
    record.kept.add(record.day, 8, 20);
    MemorySettingsStore file;
    Settings settings(file);
    settings.setRoundSize(9);
    settings.setDailyGoal(30);
    settings.setAutoKnockStop(rule);
    settings.setShowSitting(showSitting);
    FakeClock clock;
    TimerBoard timers;
    KnockSession session(store, record, timers.factory());
    Sitting sitting(session, clock, {});
    AutoKnockStop stop(session, record, settings, &sitting);
    session.setAutoKnockOn(true);
    int ticks = 0;
    // The cap of 50 ends the row whose rule never stops; that row is then told apart by auto-knock
    // still being on.
    while (session.autoKnockOn() && ticks < 50) {
        timers.tickAll();
        ++ticks;
    }
    QCOMPARE(session.autoKnockOn() ? 0 : ticks, knocks);
    // The knock that triggers the stop is itself recorded, and the 20 put in beforehand are not
    // counted here: the goal row gives 10 ticks and 10 knocks.
    QCOMPARE(record.knocks, ticks);
}

// The pace is the timer's period, taken at once by a running auto-knock.
void TestAutoKnockStop::pace()
{
    FakeMeritStore store;
    FakeRecord record;
    TimerBoard timers;
    KnockSession session(store, record, timers.factory());
    session.setAutoKnockOn(true);
    QCOMPARE(timers.timers.back()->period, KnockSession::autoKnockPeriod);
    session.setAutoKnockPeriod(std::chrono::milliseconds(500));
    // Still one timer: an old one left running beside the new would knock twice.
    QCOMPARE(timers.running(), 1);
    QCOMPARE(timers.timers.back()->period, std::chrono::milliseconds(500));
    session.setAutoKnockOn(false);
    session.setAutoKnockPeriod(std::chrono::milliseconds(10000));
    // A period set while auto-knock is off must start nothing, yet be kept for the next switch-on.
    QCOMPARE(timers.running(), 0);
    session.setAutoKnockOn(true);
    QCOMPARE(timers.timers.back()->period, std::chrono::milliseconds(10000));
    timers.tickAll();
    QCOMPARE(record.knocks, 1);
}

QTEST_GUILESS_MAIN(TestAutoKnockStop)
#include "tst_autoknockstop.moc"
