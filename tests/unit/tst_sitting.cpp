/*
 * Checks when a run of knocks begins, grows and ends, and how the finished runs are listed. Knocks
 * go in through the KnockSession that the Sitting was built on; the tests do not tell the sitting
 * of a knock themselves. Time comes from two separate sources: m_clock gives the moments and
 * lengths, while the timers of m_timers fire only when a test ticks them. Moving one without the
 * other is how a gap noticed by the timer is told apart from one found at the next knock. Results
 * are read from the sitting's signals and getters.
 */
#include "fakes.h"
#include "knocksession.h"
#include "sitting.h"

#include <QSignalSpy>
#include <QTest>

using namespace klb;
using namespace klb::test;
using namespace std::chrono_literals;

// Lets a summary travel in a QVariant, which is how the tests take it out of a QSignalSpy's
// recorded arguments.
Q_DECLARE_METATYPE(klb::SittingSummary)

// The sitting over a session of fakes, on a clock and timers the test moves by hand.
class TestSitting final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void startsWithTheFirstKnock();
    void idleGapEndsIt();
    void gapSleptThroughEndsItAtTheNextKnock();
    void endedByTheUser();
    void newGapTakesTheRunningSitting_data();
    void newGapTakesTheRunningSitting();
    void keepsTheLastThirty();
    void earlierRunsFollowThisRuns();

private:
    void knockAfter(std::chrono::seconds wait);
    int idleTimers() const;

    // Members are destroyed in reverse order, so the sitting goes before the session it refers to,
    // and the session before its timers, record and store.
    FakeMeritStore m_store;
    FakeRecord m_record;
    FakeClock m_clock;
    std::unique_ptr<TimerBoard> m_timers;
    std::unique_ptr<KnockSession> m_session;
    std::unique_ptr<Sitting> m_sitting;
};

void TestSitting::init()
{
    // QSignalSpy can only record arguments whose type is registered, so this comes before any spy
    // is made.
    qRegisterMetaType<SittingSummary>();
    // A fixed offset from UTC keeps the machine's own time zone and its clock changes out of the
    // results.
    m_clock.at = QDateTime(QDate(2026, 12, 16), QTime(9, 0), Qt::OffsetFromUTC, 8 * 3600);
    m_timers = std::make_unique<TimerBoard>();
    // The previous test's sitting still refers to the previous session, so it has to go before the
    // next line replaces that session.
    m_sitting.reset();
    m_session = std::make_unique<KnockSession>(m_store, m_record, m_timers->factory());
    m_sitting = std::make_unique<Sitting>(*m_session, m_clock, m_timers->factory());
}

// Moves the clock but fires no timer: a wait longer than the gap therefore looks like a timer that
// never ran.
void TestSitting::knockAfter(std::chrono::seconds wait)
{
    m_clock.at = m_clock.at.addSecs(wait.count());
    m_session->knock();
}

// The idle timers armed and still running (the session's auto-knock is off throughout).
int TestSitting::idleTimers() const
{
    return m_timers->running();
}

void TestSitting::startsWithTheFirstKnock()
{
    m_sitting->setPracticeOf([] { return QStringLiteral("dabei"); });
    QSignalSpy started(m_sitting.get(), &Sitting::started);
    QVERIFY(!m_sitting->running());
    QCOMPARE(m_sitting->length(), 0s);
    QCOMPARE(idleTimers(), 0);
    const QDateTime first = m_clock.at.addSecs(5);
    knockAfter(5s);
    knockAfter(30s);
    knockAfter(40s);
    QCOMPARE(started.size(), 1);
    QVERIFY(m_sitting->running());
    QCOMPARE(m_sitting->count(), 3);
    QCOMPARE(m_sitting->start(), first);
    QCOMPARE(m_sitting->practiceId(), QStringLiteral("dabei"));
    m_clock.at = m_clock.at.addSecs(20);
    // The knocks fall at 5, 35 and 75 s and the clock now stands at 95 s, so a running sitting is
    // measured from its first knock up to now: 95 - 5 = 90.
    QCOMPARE(m_sitting->length(), 90s);
    // One idle timer, of the gap, however many knocks.
    QCOMPARE(idleTimers(), 1);
    QCOMPARE(m_timers->timers.back()->period, std::chrono::milliseconds(Sitting::defaultGap));
}

void TestSitting::idleGapEndsIt()
{
    QSignalSpy ended(m_sitting.get(), &Sitting::ended);
    const QDateTime first = m_clock.at;
    knockAfter(0s);
    knockAfter(61s);
    // The gap passes: the sitting lasted until its last knock.
    m_clock.at = m_clock.at.addSecs(600);
    // The clock is moved before the timers fire. Measured until now the length would be 661 s; the
    // 61 s expected below shows that the idle time is not counted.
    m_timers->tickAll();
    QCOMPARE(ended.size(), 1);
    const auto summary = ended.at(0).at(0).value<SittingSummary>();
    QCOMPARE(summary, (SittingSummary{first, 61s, 2, Practice::firstId}));
    // The signal's second argument tells the two endings apart: false here, where the gap ended
    // the sitting, true when end() was called.
    QCOMPARE(ended.at(0).at(1).toBool(), false);
    QVERIFY(!m_sitting->running());
    QCOMPARE(m_sitting->count(), 0);
    QCOMPARE(idleTimers(), 0);
    QCOMPARE(m_sitting->past(), QList<SittingSummary>{summary});
    // The next knock starts another from 1.
    knockAfter(5s);
    QVERIFY(m_sitting->running());
    QCOMPARE(m_sitting->count(), 1);
    QCOMPARE(m_sitting->start(), m_clock.at);
}

void TestSitting::gapSleptThroughEndsItAtTheNextKnock()
{
    QSignalSpy ended(m_sitting.get(), &Sitting::ended);
    knockAfter(0s);
    knockAfter(10s);
    // A suspended machine: the timer never fired, the clock went on past the gap.
    knockAfter(std::chrono::seconds(Sitting::defaultGap) + 1s);
    // The late knock does two things: it closes the old sitting with its 2 knocks and 10 s, then
    // counts as the first knock of a new one.
    QCOMPARE(ended.size(), 1);
    QCOMPARE(ended.at(0).at(0).value<SittingSummary>().knocks, 2);
    QCOMPARE(ended.at(0).at(0).value<SittingSummary>().length, 10s);
    QCOMPARE(m_sitting->count(), 1);
}

void TestSitting::endedByTheUser()
{
    QSignalSpy ended(m_sitting.get(), &Sitting::ended);
    // With none running, 结束本次 does nothing.
    m_sitting->end();
    QCOMPARE(ended.size(), 0);
    knockAfter(0s);
    knockAfter(3s);
    // The last knock is at 3 s and the end at 60 s, so a length taken to the last knock would give
    // 3 s.
    m_clock.at = m_clock.at.addSecs(57);
    m_sitting->end();
    QCOMPARE(ended.size(), 1);
    // Until now, not the last knock: the user sat until ending it.
    QCOMPARE(ended.at(0).at(0).value<SittingSummary>().length, 60s);
    QCOMPARE(ended.at(0).at(1).toBool(), true);
    QCOMPARE(idleTimers(), 0);
    m_sitting->end();
    QCOMPARE(ended.size(), 1);
}

void TestSitting::newGapTakesTheRunningSitting_data()
{
    QTest::addColumn<int>("idleSeconds");
    QTest::addColumn<int>("gapMinutes");
    QTest::addColumn<bool>("endsAtOnce");
    // Idle time against the new gap: 300 s of 1800 s and 100 s of 300 s go on, 400 s of 300 s is
    // over.
    QTest::newRow("longer gap") << 300 << 30 << false;
    QTest::newRow("shorter gap, not yet past") << 100 << 5 << false;
    QTest::newRow("shorter gap, already past") << 400 << 5 << true;
}

void TestSitting::newGapTakesTheRunningSitting()
{
    QFETCH(int, idleSeconds);
    QFETCH(int, gapMinutes);
    QFETCH(bool, endsAtOnce);
    QSignalSpy ended(m_sitting.get(), &Sitting::ended);
    knockAfter(0s);
    m_clock.at = m_clock.at.addSecs(idleSeconds);
    // No timer is ticked here, so a sitting already past the new gap must be ended within this
    // call.
    m_sitting->setGap(std::chrono::minutes(gapMinutes));
    QCOMPARE(ended.size(), endsAtOnce ? 1 : 0);
    QCOMPARE(m_sitting->running(), !endsAtOnce);
    if (!endsAtOnce) {
        QCOMPARE(idleTimers(), 1);
        // The timer runs for the whole new gap, not for what is left of it: after 100 idle seconds
        // of 5 minutes the period is still 300000 ms.
        QCOMPARE(m_timers->timers.back()->period, std::chrono::milliseconds(std::chrono::minutes(gapMinutes)));
    }
}

void TestSitting::keepsTheLastThirty()
{
    // Sitting i gets i knocks, so a count names its sitting. With five more than are kept, those
    // of 1 to 5 knocks drop out and 6 is the oldest left.
    for (int i = 1; i <= Sitting::keptSittings + 5; ++i) {
        for (int k = 0; k < i; ++k)
            knockAfter(1s);
        m_sitting->end();
    }
    QCOMPARE(m_sitting->past().size(), Sitting::keptSittings);
    // Newest first.
    QCOMPARE(m_sitting->past().first().knocks, Sitting::keptSittings + 5);
    QCOMPARE(m_sitting->past().last().knocks, 6);
}

void TestSitting::earlierRunsFollowThisRuns()
{
    knockAfter(0s);
    m_sitting->end();
    QList<SittingSummary> kept;
    for (int i = 0; i < Sitting::keptSittings; ++i)
        kept << SittingSummary{m_clock.at.addDays(-1 - i), 60s, 100 + i, Practice::firstId};
    // Made after end(), so that only the changes from setKept and replaceKept are counted.
    QSignalSpy changed(m_sitting.get(), &Sitting::pastChanged);
    m_sitting->setKept(kept);
    QCOMPARE(changed.size(), 1);
    // This run's sitting and a full kept list make one too many, so the oldest kept one gives way.
    QCOMPARE(m_sitting->past().size(), Sitting::keptSittings);
    QCOMPARE(m_sitting->past().first().knocks, 1);
    QCOMPARE(m_sitting->past().at(1).knocks, 100);
    // A restored backup's list replaces the whole past, this run's ended sitting with it.
    m_sitting->replaceKept(kept.mid(3, 2));
    QCOMPARE(changed.size(), 2);
    QCOMPARE(m_sitting->past(), kept.mid(3, 2));
    knockAfter(1s);
    m_sitting->end();
    QCOMPARE(m_sitting->past().size(), 3);
    QCOMPARE(m_sitting->past().first().knocks, 1);
}

QTEST_GUILESS_MAIN(TestSitting)
#include "tst_sitting.moc"
