/*
 * Drives a KnockSession whose store, record and timers are fakes, so that a test sets what is
 * stored and fires the ticks by hand. A knock is signalled at once, while the count follows only
 * when the store's answer has come through the event loop. Tests therefore compare the knock
 * signal straight away and wait for the count, and a short qWait after construction lets the
 * stored values arrive.
 */
#include "fakes.h"
#include "knocksession.h"

#include <QSignalSpy>
#include <QTest>

using namespace klb;
using namespace klb::test;

// The session over fakes of its ports: what every view of it relies on.
class TestKnockSession final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void startsFromTheStore_data();
    void startsFromTheStore();
    void meritIsTheStoresReadBack_data();
    void meritIsTheStoresReadBack();
    void knockIsSaidAtOnce();
    void silencedWhenSoundOrAutoKnockEnds_data();
    void silencedWhenSoundOrAutoKnockEnds();
    void autoKnockTicksAreKnocks();
    void goesWithItsTimer();

private:
    FakeMeritStore m_store;
    FakeRecord m_record;
    std::unique_ptr<TimerBoard> m_timers;
};

// Runs before each test and each data row, because the store and the record are members shared by
// them all. The new board leaves timers.front() and running() nothing from an earlier test to
// find.
void TestKnockSession::init()
{
    m_store.entries = {};
    m_store.setHealth(StoreHealth::ok);
    m_record.knocks = 0;
    m_timers = std::make_unique<TimerBoard>();
}

void TestKnockSession::startsFromTheStore_data()
{
    QTest::addColumn<QJsonObject>("stored");
    QTest::addColumn<qint64>("credit");
    QTest::addColumn<bool>("soundOn");
    QTest::newRow("nothing stored") << QJsonObject{} << qint64(0) << true;
    QTest::newRow("count and sound off") << QJsonObject{{"credit", 42}, {"sound", false}} << qint64(42) << false;
    // A value that cannot be read leaves the initial one.
    QTest::newRow("unreadable values") << QJsonObject{{"credit", "x"}, {"sound", 3}} << qint64(0) << true;
}

void TestKnockSession::startsFromTheStore()
{
    QFETCH(QJsonObject, stored);
    m_store.entries = stored;
    KnockSession session(m_store, m_record, m_timers->factory());
    // The constructor does not wait for the store: until the event loop runs, the session shows 0
    // and sound on, whatever is stored.
    QCOMPARE(session.credit(), 0);
    QVERIFY(session.soundOn());
    QTest::qWait(20);
    QTEST(session.credit(), "credit");
    QTEST(session.soundOn(), "soundOn");
    // The stored count arriving at the start is no news to announce.
    QVERIFY(!session.creditIsNews());
}

void TestKnockSession::meritIsTheStoresReadBack_data()
{
    QTest::addColumn<QJsonObject>("stored");
    QTest::addColumn<int>("knocks");
    QTest::addColumn<qint64>("credit");
    // 5 stored and 3 knocks give 8, with creditChanged sent three times and the last one carrying
    // 8.
    QTest::newRow("three knocks from 5") << QJsonObject{{"credit", 5}} << 3 << qint64(8);
    // The store cannot add to what it cannot read: the count shown stays what it was.
    QTest::newRow("store that cannot add") << QJsonObject{{"credit", 1.5}} << 2 << qint64(0);
}

void TestKnockSession::meritIsTheStoresReadBack()
{
    QFETCH(QJsonObject, stored);
    QFETCH(int, knocks);
    m_store.entries = stored;
    KnockSession session(m_store, m_record, m_timers->factory());
    QTest::qWait(20);
    // The spy comes after the wait, so the stored count's arrival is not among the changes it
    // counts.
    QSignalSpy changed(&session, &KnockSession::creditChanged);
    for (int i = 0; i < knocks; ++i)
        session.knock();
    QFETCH(qint64, credit);
    QTRY_COMPARE(session.credit(), credit);
    // The record gets each knock even when the store cannot add: the 1.5 row still records 2.
    QCOMPARE(m_record.knocks, knocks);
    if (credit > 0) {
        QTRY_COMPARE(changed.size(), knocks);
        QCOMPARE(changed.last().at(0).toLongLong(), credit);
        QVERIFY(session.creditIsNews());
    }
    // A reset shows 0 without waiting for the event loop, and it removes the entry instead of
    // writing 0.
    session.resetMerit();
    QCOMPARE(session.credit(), 0);
    QVERIFY(!m_store.entries.contains(QStringLiteral("credit")));
    // Written behind the session's back: 77 shows only after reloadCredit() has asked the store
    // again.
    m_store.entries.insert(QStringLiteral("credit"), 77);
    session.reloadCredit();
    QTRY_COMPARE(session.credit(), 77);
}

void TestKnockSession::knockIsSaidAtOnce()
{
    KnockSession session(m_store, m_record, m_timers->factory());
    QTest::qWait(20);
    QSignalSpy knocked(&session, &KnockSession::knocked);
    session.knock();
    // Before the read-back: a sound or a bob waits for no disk.
    QCOMPARE(knocked.size(), 1);
    QCOMPARE(session.credit(), 0);
    QTRY_COMPARE(session.credit(), 1);
}

void TestKnockSession::silencedWhenSoundOrAutoKnockEnds_data()
{
    // s sound switch, a auto-knock switch, A auto-knock on again (no change)
    QTest::addColumn<QString>("steps");
    QTest::addColumn<int>("silenced");
    QTest::addColumn<bool>("soundStored");
    QTest::addColumn<int>("autoKnockChanges");
    // Each row starts with sound on and auto-knock off, so the first s or a flips from there.
    QTest::newRow("sound off") << "s" << 1 << false << 0;
    // Only the switch to off silences. Turning the sound on again adds no second signal.
    QTest::newRow("sound off and on") << "ss" << 1 << true << 0;
    QTest::newRow("auto-knock on") << "a" << 0 << true << 1;
    // Two changes, on and then off, but only the second one silences.
    QTest::newRow("auto-knock on and off") << "aa" << 1 << true << 2;
    QTest::newRow("auto-knock on twice is one change") << "aA" << 0 << true << 1;
}

void TestKnockSession::silencedWhenSoundOrAutoKnockEnds()
{
    QFETCH(QString, steps);
    KnockSession session(m_store, m_record, m_timers->factory());
    QTest::qWait(20);
    QSignalSpy silenced(&session, &KnockSession::silenced);
    QSignalSpy autoKnock(&session, &KnockSession::autoKnockOnChanged);
    for (QChar step : steps) {
        if (step == u's')
            session.toggleSound();
        else if (step == u'a')
            session.toggleAutoKnock();
        else
            session.setAutoKnockOn(true);
    }
    QTEST(int(silenced.size()), "silenced");
    // An absent entry reads as true, so rows that never touch the sound switch expect sound on.
    QTEST(m_store.entries.value(QStringLiteral("sound")).toBool(true), "soundStored");
    QTEST(int(autoKnock.size()), "autoKnockChanges");
    // The timer runs exactly while auto-knock is on: none after aa, and one, not two, after aA.
    QCOMPARE(m_timers->running(), session.autoKnockOn() ? 1 : 0);
}

void TestKnockSession::autoKnockTicksAreKnocks()
{
    KnockSession session(m_store, m_record, m_timers->factory());
    QSignalSpy knocked(&session, &KnockSession::knocked);
    session.toggleAutoKnock();
    QCOMPARE(m_timers->timers.front()->period, KnockSession::autoKnockPeriod);
    // Switching on is no knock in itself; the first comes with the first tick.
    QCOMPARE(knocked.size(), 0);
    m_timers->tickAll();
    m_timers->tickAll();
    // One knock a tick, no more.
    QCOMPARE(knocked.size(), 2);
    // Ticked knocks take the same way as those by hand: they reach the store's count and the
    // record.
    QTRY_COMPARE(session.credit(), 2);
    QCOMPARE(m_record.knocks, 2);
}

// The session ends with auto-knock still on, and its timer must end with it, or a later tick would
// call into a session that is gone. The board outlives the inner scope, so it can still be asked
// how many run.
void TestKnockSession::goesWithItsTimer()
{
    {
        KnockSession session(m_store, m_record, m_timers->factory());
        session.toggleAutoKnock();
        QCOMPARE(m_timers->running(), 1);
    }
    QCOMPARE(m_timers->running(), 0);
}

QTEST_GUILESS_MAIN(TestKnockSession)
#include "tst_knocksession.moc"
