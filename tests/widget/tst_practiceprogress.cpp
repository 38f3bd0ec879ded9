/*
 * Drives the knock screen's progress line, bell and goal notice with short scripts. Each data row
 * is a list of steps that steps() splits into words and runs in order on one screen, so later
 * checks build on the earlier acts. The settings store, the record and the sound log are held by
 * the test, while the book and the home page are reached through the navigator. The first check
 * that fails ends its row.
 */
#include "fakes.h"
#include "homefixture.h"
#include "navigator.h"
#include "noticeoverlay.h"
#include "practicebook.h"
#include "progressline.h"
#include "settings.h"

#include <QTest>

using namespace klb;
using namespace klb::test;

// The knock screen's rounds, bell and daily goal with several practices: the current one's own
// numbers (else 设置's) over its own knocks of today.
class TestPracticeProgress final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void steps_data();
    void steps();

private:
    QString line() const { return m_home->progressLine()->text(); }
    QString notice() const { return m_nav->notice() ? m_nav->notice()->text() : QString(); }
    // Counts since init, not since the last check, so a second full round in a row would read 2.
    int bells() const { return m_sounds->count(QStringLiteral("bell:play")); }
    QString idOf(const QString& name) const;

    MemorySettingsStore m_file;
    std::unique_ptr<Settings> m_settings;
    FakeMeritStore m_store;
    std::unique_ptr<FakeRecord> m_keptRecord;
    FakeRecord* m_rec = nullptr;
    TimerBoard m_timers;
    std::shared_ptr<SoundLog> m_sounds;
    std::unique_ptr<Navigator> m_nav;
    PracticeBook* m_book = nullptr;
    MyHomePage* m_home = nullptr;
};

// The stored entries are cleared before Settings is made on them, so each row starts without a
// round size or goal. 念佛 is added but not made current: rows begin on 功德.
void TestPracticeProgress::init()
{
    m_file.entries.clear();
    m_settings = std::make_unique<Settings>(m_file);
    m_store.entries = {};
    m_keptRecord = std::make_unique<FakeRecord>();
    m_rec = m_keptRecord.get();
    m_sounds = std::make_shared<SoundLog>();
    m_nav = knockScreenNavigator(m_store, *m_rec, m_timers.factory(), m_sounds, m_settings.get());
    m_book = practiceBookOf(*m_nav);
    QVERIFY(m_book->add(QStringLiteral("念佛")) == PracticeNameProblem::none);
    m_home = openKnockScreen(*m_nav);
    QVERIFY(m_home);
}

// The navigator was handed the settings and the record, so it goes first.
void TestPracticeProgress::cleanup()
{
    m_nav.reset();
    m_settings.reset();
    m_keptRecord.reset();
}

QString TestPracticeProgress::idOf(const QString& name) const
{
    const Practice* practice = m_book->findByName(name);
    return practice ? practice->id : QString();
}

void TestPracticeProgress::steps_data()
{
    // Each step is a verb and its arguments. Acts: "size N" and "goal N" (设置's), "own NAME size|goal N"
    // (a practice's, -1: as in 设置), "switch NAME", "knock N" (the current practice's), "knockof NAME N"
    // (another's, as the bus does, without switching), "kept NAME N" (today's knocks read before),
    // "quiet" (the notice put away). Checks: "line …", "bells N", "notice …", "hidden".
    QTest::addColumn<QStringList>("steps");
    // 108 is 念佛's alone, so the line is hidden on 功德 before and after. The 107th knock is silent
    // and the 108th rings.
    QTest::newRow("a practice's own round, none in 设置")
        << QStringList{"own 念佛 size 108", "hidden",      "switch 念佛", "line 第 1 轮 · 0 / 108",
                       "knock 107",         "bells 0",     "knock 1",     "bells 1",
                       "notice 圆满一轮",   "switch 功德", "hidden"};
    // 念佛's 10 knocks fill a round of 10 but ring nothing while 功德 is current. A round just filled
    // reads 10 / 10 in round 1, not 0 / 10 in round 2.
    QTest::newRow("another's knocks leave the round be") << QStringList{
        "size 10", "knock 4", "knockof 念佛 10", "line 第 1 轮 · 4 / 10",  "bells 0",        "notice ",
        "knock 6", "bells 1", "switch 念佛",     "line 第 1 轮 · 10 / 10", "knockof 功德 3", "line 第 1 轮 · 10 / 10"};
    // 25 knocks in rounds of 10 are two full ones and 5 into the third. With 念佛's own size of 4,
    // its 3 knocks need one more, and that is the only bell: knocks read from the record ring
    // none.
    QTest::newRow("a switch takes the practice's knocks of today")
        << QStringList{"size 10",         "kept 功德 25",
                       "kept 念佛 3",     "line 第 3 轮 · 5 / 10",
                       "switch 念佛",     "line 第 1 轮 · 3 / 10",
                       "own 念佛 size 4", "line 第 1 轮 · 3 / 4",
                       "knock 1",         "bells 1"};
    // 0 and -1 differ: 0 switches the round or goal off for this practice even with 20 in 设置, -1
    // gives it back to 设置.
    QTest::newRow("设置's numbers until the practice has its own") << QStringList{"switch 念佛",
                                                                                  "goal 100",
                                                                                  "line 今日 0 / 100",
                                                                                  "own 念佛 goal 5",
                                                                                  "line 今日 0 / 5",
                                                                                  "size 20",
                                                                                  "line 第 1 轮 · 0 / 20 · 今日 0 / 5",
                                                                                  "own 念佛 goal 0",
                                                                                  "line 第 1 轮 · 0 / 20",
                                                                                  "own 念佛 size 0",
                                                                                  "hidden",
                                                                                  "own 念佛 size -1",
                                                                                  "line 第 1 轮 · 0 / 20"};
    // 功德's fourth knock is past the goal and says nothing; 念佛 gets its own notice at its third.
    // Five more make 3 + 5 = 8, shown as 8 / 3 without a second notice.
    QTest::newRow("each practice's goal said once a day")
        << QStringList{"goal 3",         "knock 3", "notice 今日目标已圆满", "quiet",
                       "knock 1",        "notice ", "switch 念佛",           "knock 2",
                       "notice ",        "knock 1", "notice 今日目标已圆满", "quiet",
                       "knockof 念佛 5", "notice ", "line 今日 8 / 3"};
}

void TestPracticeProgress::steps()
{
    QFETCH(QStringList, steps);
    for (const QString& step : steps) {
        const QStringList words = step.split(QLatin1Char(' '));
        const QString& verb = words.first();
        // All after the verb in one piece, as the texts of line and notice hold spaces. A bare
        // "notice " gives an empty text, which expects no notice.
        const QString arg = step.section(QLatin1Char(' '), 1);
        const auto number = [&words](int at) { return words.value(at).toInt(); };
        if (verb == QLatin1String("size")) {
            m_settings->setRoundSize(number(1));
        } else if (verb == QLatin1String("goal")) {
            m_settings->setDailyGoal(number(1));
        } else if (verb == QLatin1String("own")) {
            const QString id = idOf(words.value(1));
            QVERIFY(words.value(2) == QLatin1String("size") ? m_book->setRoundSize(id, number(3))
                                                            : m_book->setDailyGoal(id, number(3)));
        } else if (verb == QLatin1String("switch")) {
            QVERIFY(m_book->setCurrent(idOf(arg)));
        } else if (verb == QLatin1String("knock")) {
            for (int i = 0; i < number(1); ++i)
                m_home->add();
        } else if (verb == QLatin1String("knockof")) {
            for (int i = 0; i < number(2); ++i)
                QVERIFY(m_home->session().knockPractice(idOf(words.value(1))));
        } else if (verb == QLatin1String("kept")) {
            const QString id = idOf(words.value(1));
            (id == Practice::firstId ? m_rec->kept : m_rec->others[id]).add(m_rec->day, 8, number(2));
            // The knocks were put straight into the tallies, so the test sends the signal that
            // makes the screen read them.
            emit m_rec->changed();
        } else if (verb == QLatin1String("quiet")) {
            // Needs a notice that has been shown before; the rows use quiet only right after
            // checking one.
            m_nav->notice()->showText(QString());
        } else if (verb == QLatin1String("line")) {
            QCOMPARE(line(), arg);
        } else if (verb == QLatin1String("bells")) {
            QCOMPARE(bells(), number(1));
        } else if (verb == QLatin1String("notice")) {
            QCOMPARE(notice(), arg);
        } else if (verb == QLatin1String("hidden")) {
            QVERIFY(!m_home->progressLine()->isVisible());
        } else {
            // A misspelt verb fails the row instead of passing as a step that did nothing.
            QFAIL(qPrintable(QStringLiteral("unknown step: ") + step));
        }
    }
}

QTEST_MAIN(TestPracticeProgress)
#include "tst_practiceprogress.moc"
