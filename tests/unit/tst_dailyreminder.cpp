/*
 * Drives DailyReminder without real time or a real desktop: the tests set a fake clock, fire its
 * timer by hand through TimerBoard and count what the fake notifier was asked to show. The
 * reminder looks when it is made, when its settings change and at each tick; it shows a notice if
 * the day is chosen, the time has come less than about an hour ago and the practice is not done.
 * The notice's actions come back as signals. currentPracticeDone is tested apart, on a record and
 * a practice book.
 */
#include "dailyreminder.h"
#include "fakes.h"
#include "practicebook.h"
#include "settings.h"

#include <QSignalSpy>
#include <QTest>

using namespace klb;
using namespace klb::test;

// 每日提醒 on a clock the test sets: its time, its days, today's practice, sleeps and restarts.
class TestDailyReminder final : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test and each data row, so nothing stored or shown by one row
    // reaches the next.
    void init();
    void steps_data();
    void steps();
    void actionsComeBack();
    void turnedOnLate();
    void currentPracticeDone_data();
    void currentPracticeDone();

private:
    std::unique_ptr<DailyReminder> make();

    MemorySettingsStore m_file;
    std::unique_ptr<Settings> m_settings;
    FakeClock m_clock;
    FakeNotifier m_notifier;
    TimerBoard m_timers;
    qint64 m_knocks = 0;
    int m_goal = 0;
};

void TestDailyReminder::init()
{
    // The store is emptied before Settings is built on it, so the new Settings starts from its
    // defaults.
    m_file.entries.clear();
    m_settings = std::make_unique<Settings>(m_file);
    m_clock = {};
    m_notifier.showing.clear();
    m_notifier.asked = 0;
    m_knocks = 0;
    m_goal = 0;
}

// Each reminder made within a test shares the same settings, clock, notifier and timers, which is
// what lets "restart" mean a new run over old state. The callback reads m_knocks and m_goal when
// it is called, not when the reminder is made.
std::unique_ptr<DailyReminder> TestDailyReminder::make()
{
    return std::make_unique<DailyReminder>(
        *m_settings, m_clock, m_notifier, [this] { return DailyReminder::practiceDone(m_knocks, m_goal); },
        m_timers.factory());
}

// The day is Wednesday 2026-12-16 (bit 4), the app started at 09:00. Each step: "HH:mm" the clock
// moves there and the minute's look comes; "=HH:mm" it moves with no look (asleep); "+1d" the next
// day at the same time, looked at; "restart" the app starts again at the clock's time.
void TestDailyReminder::steps_data()
{
    QTest::addColumn<bool>("on");
    // Minutes after midnight: 1200 is 20:00.
    QTest::addColumn<int>("time");
    // One bit for each weekday: 127 is all seven, 4 is Wednesday alone, and 127 & ~4 is the other
    // six.
    QTest::addColumn<int>("days");
    QTest::addColumn<int>("goal");
    QTest::addColumn<int>("knocks");
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<int>("shown");
    const QStringList evening{"19:59", "20:00", "20:01", "20:30", "23:59"};
    QTest::newRow("at its time, once") << true << 1200 << 127 << 0 << 0 << evening << 1;
    QTest::newRow("off") << false << 1200 << 127 << 0 << 0 << evening << 0;
    QTest::newRow("not on a day left out") << true << 1200 << (127 & ~4) << 0 << 0 << evening << 0;
    QTest::newRow("on its one day") << true << 1200 << 4 << 0 << 0 << evening << 1;
    QTest::newRow("goal met") << true << 1200 << 127 << 108 << 108 << evening << 0;
    QTest::newRow("goal not met") << true << 1200 << 127 << 108 << 107 << evening << 1;
    QTest::newRow("no goal, a knock made") << true << 1200 << 127 << 0 << 1 << evening << 0;
    // The clock reaches 21:01 with no look; the first look, at 21:02, is 62 minutes late, so the
    // day is skipped. In the next row the look at 20:59 is 59 minutes late and still shows it.
    QTest::newRow("woken more than an hour late")
        << true << 1200 << 127 << 0 << 0 << QStringList{"19:00", "=21:01", "21:02"} << 0;
    QTest::newRow("woken within the hour")
        << true << 1200 << 127 << 0 << 0 << QStringList{"19:00", "=20:59", "20:59"} << 1;
    QTest::newRow("late start") << true << 1200 << 127 << 0 << 0 << QStringList{"=21:30", "restart", "21:31"} << 0;
    // No tick follows the restart, so the notice must come from the look made at construction.
    QTest::newRow("start within the hour") << true << 1200 << 127 << 0 << 0 << QStringList{"=20:20", "restart"} << 1;
    // The new object must know that today's notice has come, so that fact has to outlive the old
    // one.
    QTest::newRow("restarted after it came")
        << true << 1200 << 127 << 0 << 0 << QStringList{"20:00", "restart", "20:10"} << 1;
    QTest::newRow("the next day again") << true << 1200 << 127 << 0 << 0 << QStringList{"20:00", "+1d"} << 2;
    QTest::newRow("the next day left out") << true << 1200 << 4 << 0 << 0 << QStringList{"20:00", "+1d"} << 1;
    QTest::newRow("clock set back") << true << 1200 << 127 << 0 << 0 << QStringList{"20:00", "19:00", "20:00"} << 1;
    // Due at 00:00. Wednesday 23:59 is far too late, and so is Thursday 23:59 after "+1d". The
    // clock then goes back to Thursday 00:00, where the look shows it; the one at 00:30 adds
    // nothing, which leaves 1.
    QTest::newRow("midnight") << true << 0 << 127 << 0 << 0 << QStringList{"23:59", "+1d", "=00:00", "00:00", "00:30"}
                              << 1;
    QTest::newRow("first minute after midnight") << true << 0 << 127 << 0 << 0 << QStringList{"=00:01", "restart"} << 1;
}

void TestDailyReminder::steps()
{
    QFETCH(bool, on);
    QFETCH(int, time);
    QFETCH(int, days);
    QFETCH(QStringList, steps);
    QFETCH(int, goal);
    QFETCH(int, knocks);
    m_goal = goal;
    m_knocks = knocks;
    // Set before the reminder is made, so it finds these values at construction; changes made
    // while it runs are tested in turnedOnLate().
    m_settings->setReminderTime(time);
    m_settings->setReminderDays(days);
    m_settings->setReminder(on);
    auto reminder = make();
    for (const QString& step : steps) {
        if (step == u"restart") {
            // Destroyed first, as when an app quits: plain assignment would build the new reminder
            // while the old one still held its timer.
            reminder.reset();
            reminder = make();
        } else if (step == u"+1d") {
            m_clock.at = m_clock.at.addDays(1);
            m_timers.tick(DailyReminder::lookEvery);
        } else {
            const bool asleep = step.startsWith(u'=');
            m_clock.at.setTime(QTime::fromString(asleep ? step.mid(1) : step, QStringLiteral("HH:mm")));
            if (!asleep)
                m_timers.tick(DailyReminder::lookEvery);
        }
    }
    // asked counts requests over the whole row, restarts included.
    QTEST(m_notifier.asked, "shown");
    if (m_notifier.asked > 0) {
        const FakeNotifier::Shown& shown = m_notifier.showing.at(DailyReminder::key);
        QCOMPARE(shown.summary, QStringLiteral("今日功课"));
        QCOMPARE(shown.actions.size(), 3);
        QCOMPARE(shown.actions[0].label, QStringLiteral("叩一下"));
        QCOMPARE(shown.actions[1].label, QStringLiteral("打开"));
    }
    // The timer depends on the switch alone: it keeps running after the notice has come, on days
    // left out and with the goal met.
    QCOMPARE(m_timers.running(), on ? 1 : 0);
}

void TestDailyReminder::actionsComeBack()
{
    // Time and days are left at their defaults, under which Wednesday 20:00 is due, so making the
    // reminder shows the notice at once.
    m_settings->setReminder(true);
    m_clock.at.setTime(QTime(20, 0));
    auto reminder = make();
    QCOMPARE(m_notifier.asked, 1);
    QSignalSpy knock(reminder.get(), &DailyReminder::knockAsked);
    QSignalSpy open(reminder.get(), &DailyReminder::openAsked);
    m_notifier.invoke(DailyReminder::key, DailyReminder::knockAction);
    m_notifier.invoke(DailyReminder::key, DailyReminder::clickAction);
    m_notifier.invoke(DailyReminder::key, DailyReminder::openAction);
    // Another kind's actions are not the reminder's.
    m_notifier.invoke(QStringLiteral("round"), DailyReminder::knockAction);
    QCOMPARE(knock.size(), 1);
    // Both the click and the open action raise openAsked, which makes two; the "round" call leaves
    // the knock count at one.
    QCOMPARE(open.size(), 2);
}

// Turned on, or its time set, inside the hour: it comes at once; turned off, its timer goes.
void TestDailyReminder::turnedOnLate()
{
    m_clock.at.setTime(QTime(20, 15));
    auto reminder = make();
    QCOMPARE(m_timers.running(), 0);
    m_settings->setReminder(true);
    QCOMPARE(m_notifier.asked, 1);
    // 20:30 is still ahead at 20:15, so the change brings no second notice.
    m_settings->setReminderTime(1230);
    QCOMPARE(m_notifier.asked, 1);
    m_settings->setReminder(false);
    QCOMPARE(m_timers.running(), 0);
}

// What the shipped reminder asks: the current practice's goal (its own, else 设置's) and its own knocks today.
void TestDailyReminder::currentPracticeDone_data()
{
    QTest::addColumn<bool>("onNianfo");
    QTest::addColumn<int>("goal");       // 设置's
    QTest::addColumn<int>("nianfoGoal"); // -1: 设置's
    QTest::addColumn<int>("gongdeKnocks");
    QTest::addColumn<int>("nianfoKnocks");
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<bool>("done");
    QTest::newRow("功德 at 设置's goal") << false << 10 << -1 << 10 << 0 << true << true;
    QTest::newRow("功德 under it, 念佛's knocks not counted") << false << 10 << -1 << 9 << 5 << true << false;
    QTest::newRow("念佛 under 设置's goal, 功德's not counted") << true << 10 << -1 << 10 << 3 << true << false;
    QTest::newRow("念佛 at 设置's goal") << true << 10 << -1 << 0 << 10 << true << true;
    QTest::newRow("念佛 at its own goal") << true << 10 << 3 << 0 << 3 << true << true;
    // A goal of 0 means none, unlike -1, which falls back to the 10 in the settings; one knock is
    // then enough.
    QTest::newRow("念佛 with no goal: one knock of it") << true << 10 << 0 << 0 << 1 << true << true;
    QTest::newRow("念佛 with no goal: none of it") << true << 10 << 0 << 5 << 0 << true << false;
    // With no knocks and a goal of 10 it still answers done, so no notice is shown on counts that
    // have not been read.
    QTest::newRow("not read yet: looked at again later") << true << 10 << -1 << 0 << 0 << false << true;
}

void TestDailyReminder::currentPracticeDone()
{
    QFETCH(bool, onNianfo);
    QFETCH(int, goal);
    QFETCH(int, nianfoGoal);
    QFETCH(int, gongdeKnocks);
    QFETCH(int, nianfoKnocks);
    m_settings->setDailyGoal(goal);
    PracticeBook book;
    QString nianfo;
    // add hands back the practice's key in nianfo; the goal, the current choice and the knocks
    // below all use it.
    QCOMPARE(book.add(QStringLiteral("念佛"), &nianfo), PracticeNameProblem::none);
    QVERIFY(book.setDailyGoal(nianfo, nianfoGoal));
    if (onNianfo)
        QVERIFY(book.setCurrent(nianfo));
    FakeRecord record;
    for (int i = 0; i < gongdeKnocks; ++i)
        record.addKnock();
    for (int i = 0; i < nianfoKnocks; ++i)
        record.addKnock(nianfo);
    QFETCH(bool, loaded);
    // Set after the knocks are added, so a row can combine any counts with a record that is not
    // loaded.
    record.loaded = loaded;
    QTEST(DailyReminder::currentPracticeDone(record, book, *m_settings), "done");
}

QTEST_GUILESS_MAIN(TestDailyReminder)
#include "tst_dailyreminder.moc"
