#include "fakes.h"
#include "floatingmerits.h"
#include "homefixture.h"
#include "navigator.h"
#include "noticeoverlay.h"
#include "progressline.h"
#include "settings.h"
#include "topbar.h"
#include "woodblockview.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QTest>

using namespace klb;
using namespace klb::test;

// Rounds and the daily goal on the knock screen, counted on the record's today.
class TestProgressLine final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void offByDefault();
    void rounds_data();
    void rounds();
    void roundSteps_data();
    void roundSteps();
    void dailyGoal();
    void knocksBeforeTheRecordIsRead_data();
    void knocksBeforeTheRecordIsRead();
    void bellOnlyWhenWanted();
    void volumesFollowSettings();
    void floatingMerit();

private:
    void open();
    void knock(int times);
    QString line() const { return m_home->progressLine()->text(); }
    QString notice() const { return m_nav->notice() ? m_nav->notice()->text() : QString(); }
    int bells() const { return m_sounds->count(QStringLiteral("bell:play")); }

    MemorySettingsStore m_file;
    std::unique_ptr<Settings> m_settings;
    FakeMeritStore m_store;
    FakeRecord m_record;
    TimerBoard m_timers;
    std::shared_ptr<SoundLog> m_sounds;
    std::unique_ptr<Navigator> m_nav;
    MyHomePage* m_home = nullptr;
};

void TestProgressLine::init()
{
    m_file.entries.clear();
    m_settings = std::make_unique<Settings>(m_file);
    m_record.kept = {};
    m_record.day = QDate(2026, 12, 16);
    m_store.entries = {};
    m_sounds = std::make_shared<SoundLog>();
}

void TestProgressLine::cleanup()
{
    m_nav.reset();
    m_settings.reset();
}

void TestProgressLine::open()
{
    m_nav = knockScreenNavigator(m_store, m_record, m_timers.factory(), m_sounds, m_settings.get());
    m_home = openKnockScreen(*m_nav);
    QVERIFY(m_home);
}

void TestProgressLine::knock(int times)
{
    for (int i = 0; i < times; ++i)
        m_home->add();
}

// Nothing set: no line, the top bar as tall as without settings, no bell made.
void TestProgressLine::offByDefault()
{
    FakeRecord record;
    auto plain = knockScreenNavigator(m_store, record, m_timers.factory());
    MyHomePage* bare = openKnockScreen(*plain);
    QVERIFY(bare);
    open();
    knock(3);
    QVERIFY(!m_home->progressLine()->isVisible());
    QCOMPARE(m_home->findChild<TopBar*>()->height(), bare->findChild<TopBar*>()->height());
    QCOMPARE(m_sounds->count(QStringLiteral("bell:source")), 0);
    QCOMPARE(notice(), QString());
}

void TestProgressLine::rounds_data()
{
    QTest::addColumn<int>("knocks");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("bells");
    QTest::addColumn<QString>("notice");
    QTest::newRow("107") << 107 << "第 1 轮 · 107 / 108" << 0 << "";
    QTest::newRow("108") << 108 << "第 1 轮 · 108 / 108" << 1 << "圆满一轮";
    QTest::newRow("109") << 109 << "第 2 轮 · 1 / 108" << 1 << "圆满一轮";
    QTest::newRow("216") << 216 << "第 2 轮 · 108 / 108" << 2 << "圆满一轮";
}

void TestProgressLine::rounds()
{
    QFETCH(int, knocks);
    QFETCH(QString, shown);
    QFETCH(int, bells);
    QFETCH(QString, notice);
    m_settings->setRoundSize(108);
    open();
    QVERIFY(m_home->progressLine()->isVisible());
    QCOMPARE(line(), QStringLiteral("第 1 轮 · 0 / 108"));
    knock(knocks);
    QCOMPARE(line(), shown);
    QCOMPARE(this->bells(), bells);
    QCOMPARE(this->notice(), notice);
    // The bell goes with the knock that fills the round, after its sound.
    if (bells > 0) {
        const int bell = int(m_sounds->calls.indexOf(QStringLiteral("bell:play")));
        QCOMPARE(m_sounds->calls.mid(0, bell).count(QStringLiteral("qorvane:play")), 108);
    }
    // Counting goes on, whatever the round.
    QTRY_COMPARE(m_home->credit(), qint64(knocks));
}

void TestProgressLine::roundSteps_data()
{
    // Each step is a verb and its argument: before "open", "size" and "kept" (days back, knocks)
    // set the scene; after it "knock", "size", "midnight" and "reset" act, and "line", "bells",
    // "notice" and "hidden" check.
    QTest::addColumn<QStringList>("steps");
    // Knocks before midnight are yesterday's: after it the round starts again.
    QTest::newRow("round spans midnight") << QStringList{"size 108",
                                                         "open",
                                                         "knock 100",
                                                         "midnight",
                                                         "line 第 1 轮 · 0 / 108",
                                                         "knock 8",
                                                         "line 第 1 轮 · 8 / 108",
                                                         "bells 0",
                                                         "knock 100",
                                                         "bells 1",
                                                         "line 第 1 轮 · 108 / 108"};
    // A new run goes on from today's knocks in the record.
    QTest::newRow("restart mid-round") << QStringList{
        "size 108", "kept 0 100", "kept 1 50", "open",    "line 第 1 轮 · 100 / 108",
        "knock 7",  "bells 0",    "knock 1",   "bells 1", "notice 圆满一轮"};
    // The rounds are taken anew over today's knocks at the new size.
    QTest::newRow("size changed mid-round")
        << QStringList{"size 108", "open",    "knock 100", "size 54", "line 第 2 轮 · 46 / 54",
                       "knock 7",  "bells 0", "knock 1",   "bells 1", "line 第 2 轮 · 54 / 54",
                       "size 0",   "hidden"};
    QTest::newRow("reset keeps rounds") << QStringList{"size 27", "open", "knock 30", "reset", "line 第 2 轮 · 3 / 27"};
}

void TestProgressLine::roundSteps()
{
    QFETCH(QStringList, steps);
    for (const QString& step : steps) {
        const QString verb = step.section(QLatin1Char(' '), 0, 0);
        const QString arg = step.section(QLatin1Char(' '), 1);
        if (verb == QLatin1String("size")) {
            m_settings->setRoundSize(arg.toInt());
        } else if (verb == QLatin1String("kept")) {
            m_record.kept.add(m_record.day.addDays(-arg.section(QLatin1Char(' '), 0, 0).toInt()), 8,
                              arg.section(QLatin1Char(' '), 1).toLongLong());
        } else if (verb == QLatin1String("open")) {
            open();
        } else if (verb == QLatin1String("knock")) {
            knock(arg.toInt());
        } else if (verb == QLatin1String("midnight")) {
            m_record.day = m_record.day.addDays(1);
            emit m_record.changed();
        } else if (verb == QLatin1String("reset")) {
            m_home->resetMerit();
        } else if (verb == QLatin1String("line")) {
            QCOMPARE(line(), arg);
        } else if (verb == QLatin1String("bells")) {
            QCOMPARE(bells(), arg.toInt());
        } else if (verb == QLatin1String("notice")) {
            QCOMPARE(notice(), arg);
        } else if (verb == QLatin1String("hidden")) {
            QVERIFY(!m_home->progressLine()->isVisible());
        } else {
            QFAIL(qPrintable(QStringLiteral("unknown step: ") + step));
        }
    }
}

// Reached once a day, said once; counting goes past it.
void TestProgressLine::dailyGoal()
{
    m_settings->setDailyGoal(10);
    m_record.kept.add(m_record.day, 9, 8);
    open();
    QVERIFY(m_home->progressLine()->isVisible());
    QCOMPARE(line(), QStringLiteral("今日 8 / 10"));
    knock(1);
    QCOMPARE(notice(), QString());
    knock(1);
    QCOMPARE(notice(), QStringLiteral("今日目标已圆满"));
    m_nav->notice()->showText(QString());
    knock(5);
    QCOMPARE(line(), QStringLiteral("今日 15 / 10"));
    QCOMPARE(notice(), QString());
    // With rounds too, on one line.
    m_settings->setRoundSize(108);
    QCOMPARE(line(), QStringLiteral("第 1 轮 · 15 / 108 · 今日 15 / 10"));
    // The next day it is reached again.
    m_record.day = m_record.day.addDays(1);
    m_settings->setRoundSize(0);
    knock(10);
    QCOMPARE(notice(), QStringLiteral("今日目标已圆满"));
}

void TestProgressLine::knocksBeforeTheRecordIsRead_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("goal");
    QTest::addColumn<int>("read");
    QTest::addColumn<int>("early");
    QTest::addColumn<int>("bells");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<QString>("shown");
    QTest::newRow("107 read after 1") << 108 << 0 << 107 << 1 << 1 << "圆满一轮"
                                      << "第 1 轮 · 108 / 108";
    QTest::newRow("50 read after 3") << 108 << 0 << 50 << 3 << 0 << ""
                                     << "第 1 轮 · 53 / 108";
    QTest::newRow("0 read after 108") << 108 << 0 << 0 << 108 << 1 << "圆满一轮"
                                      << "第 1 轮 · 108 / 108";
    QTest::newRow("0 read after 3") << 108 << 0 << 0 << 3 << 0 << ""
                                    << "第 1 轮 · 3 / 108";
    QTest::newRow("two rounds early, said once") << 27 << 0 << 20 << 40 << 1 << "圆满一轮"
                                                 << "第 3 轮 · 6 / 27";
    QTest::newRow("goal reached early") << 0 << 10 << 8 << 2 << 0 << "今日目标已圆满"
                                        << "今日 10 / 10";
    QTest::newRow("goal passed before the start") << 0 << 10 << 12 << 2 << 0 << ""
                                                  << "今日 14 / 10";
}

// Today's figure is read off the UI thread: knocks before it arrives are counted
// on it when it does, and nothing is said on the part of it known before.
void TestProgressLine::knocksBeforeTheRecordIsRead()
{
    QFETCH(int, size);
    QFETCH(int, goal);
    QFETCH(int, read);
    QFETCH(int, early);
    QFETCH(int, bells);
    QFETCH(QString, notice);
    m_settings->setRoundSize(size);
    m_settings->setDailyGoal(goal);
    m_record.loaded = false;
    m_record.unread.add(m_record.day, 8, read);
    m_record.unread.add(m_record.day.addDays(-1), 8, 100);
    open();
    knock(early);
    QCOMPARE(this->bells(), 0);
    QCOMPARE(this->notice(), QString());
    m_record.finishLoading();
    QTEST(line(), "shown");
    QCOMPARE(this->bells(), bells);
    QCOMPARE(this->notice(), notice);
    // Told once: the next change of the record says nothing more.
    if (m_nav->notice())
        m_nav->notice()->showText(QString());
    emit m_record.changed();
    QCOMPARE(this->bells(), bells);
    QCOMPARE(this->notice(), QString());
    // And the next round rings as ever.
    if (size > 0) {
        const int left = size - int((read + early) % size);
        knock(left);
        QCOMPARE(this->bells(), bells + 1);
        QCOMPARE(this->notice(), QStringLiteral("圆满一轮"));
    }
}

void TestProgressLine::bellOnlyWhenWanted()
{
    m_settings->setRoundSize(3);
    m_settings->setRoundBell(false);
    open();
    QCOMPARE(m_sounds->count(QStringLiteral("bell:source")), 0);
    knock(3);
    QCOMPARE(bells(), 0);
    QCOMPARE(notice(), QStringLiteral("圆满一轮"));
    m_settings->setRoundBell(true);
    knock(3);
    QCOMPARE(bells(), 1);
    // Sound off: silent, the round still said.
    m_home->toggleSound();
    m_nav->notice()->showText(QString());
    knock(3);
    QCOMPARE(bells(), 1);
    QCOMPARE(notice(), QStringLiteral("圆满一轮"));
}

// The knocks and the bell follow 叩击音量, the mantra 诵经音量, live; at 100 % nothing is said at start.
void TestProgressLine::volumesFollowSettings()
{
    m_settings->setRoundSize(108);
    open();
    QVERIFY(m_sounds->calls.filter(QStringLiteral("volume")).isEmpty());
    m_settings->setKnockVolume(40);
    m_settings->setChantVolume(0);
    QCOMPARE(m_sounds->count(QStringLiteral("qorvane:volume 40")), 1);
    QCOMPARE(m_sounds->count(QStringLiteral("bell:volume 40")), 1);
    QCOMPARE(m_sounds->count(QStringLiteral("the_great_compassion_mantra:volume 0")), 1);
    // A mantra at 0 % still plays: silence is the server's, the bookkeeping goes on.
    knock(1);
    QCOMPARE(m_sounds->count(QStringLiteral("the_great_compassion_mantra:play")), 1);
    // A new run starts at the kept volumes.
    m_nav.reset();
    m_sounds->calls.clear();
    open();
    QCOMPARE(m_sounds->count(QStringLiteral("qorvane:volume 40")), 1);
    QCOMPARE(m_sounds->count(QStringLiteral("bell:volume 40")), 1);
    QCOMPARE(m_sounds->count(QStringLiteral("the_great_compassion_mantra:volume 0")), 1);
}

// Off: nothing made. On: one rising "功德 +1" per knock, 20 at once at 20 a second, each gone
// within its 600 ms; the count and the bob do not wait for them.
void TestProgressLine::floatingMerit()
{
    open();
    knock(2);
    QVERIFY(!m_home->floatingMerits());
    m_settings->setFloatingMerit(true);
    QElapsedTimer since;
    since.start();
    knock(20);
    FloatingMerits* floating = m_home->floatingMerits();
    QVERIFY(floating);
    QCOMPARE(floating->rising(), 20);
    QVERIFY(floating->isVisible());
    QVERIFY(floating->testAttribute(Qt::WA_TransparentForMouseEvents));
    QTRY_VERIFY(m_home->woodblock()->isAnimating());
    QTRY_COMPARE(m_home->credit(), qint64(22));
    QTRY_COMPARE_WITH_TIMEOUT(floating->rising(), 0, 2000);
    QVERIFY(since.elapsed() >= FloatingMerits::riseMs);
    QVERIFY(!floating->isVisible());
}

QTEST_MAIN(TestProgressLine)
#include "tst_progressline.moc"
