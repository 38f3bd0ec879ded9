// The session over a book of several practices, with the keeper that holds the book in the record
// and the current one in the settings: which merit a knock, a reset and a switch touch.
#include "fakes.h"
#include "knocksession.h"
#include "practicebook.h"
#include "practicekeeper.h"
#include "practicetargets.h"
#include "settings.h"

#include <QSignalSpy>
#include <QTest>

using namespace klb;
using namespace klb::test;

// Runs a KnockSession against a fake store and a fake record, and checks which practice's merit
// moves. The first practice's merit lives in the store under "credit", the others' in the record's
// merit map, and the book says which practice is current. init() builds book and session afresh
// around the two long-lived fakes, and tests that need a second practice call addNianfo() before
// anything else. The last two tests leave that session aside: one drives a PracticeKeeper over a
// book of its own, the other computes targets from a practice and the settings.
class TestPracticeSession final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void knocksCountTowardsOnePractice_data();
    void knocksCountTowardsOnePractice();
    void unknownPracticeIsNotKnocked();
    void resetTouchesTheCurrentOnly_data();
    void resetTouchesTheCurrentOnly();
    void switchShowsTheOthersMerit();
    void othersMeritsSaidWhenRead();
    void keeperFillsAndKeepsTheBook();
    void targetsAreOwnElseTheSettings_data();
    void targetsAreOwnElseTheSettings();

private:
    // The book with 念佛 after 功德, its id in m_nianfo.
    void addNianfo();

    // QTest runs every test function on one object, so both fakes outlive a test and init() has to
    // put them back.
    FakeMeritStore m_store;
    FakeRecord m_record;
    std::unique_ptr<TimerBoard> m_timers;
    std::unique_ptr<PracticeBook> m_book;
    std::unique_ptr<KnockSession> m_session;
    // Holds the id only after addNianfo() has run in the current test; before that it may be left
    // over from an earlier one.
    QString m_nianfo;
};

void TestPracticeSession::init()
{
    m_store.entries = {{"credit", 10}};
    m_record.knocks = 0;
    m_record.kept = {};
    m_record.others = {};
    m_record.merit = {};
    m_record.list = {};
    m_timers = std::make_unique<TimerBoard>();
    m_book = std::make_unique<PracticeBook>();
    m_session = std::make_unique<KnockSession>(m_store, m_record, *m_book, m_timers->factory());
    // The stored credit arrives through the event loop, so this waits for it. A knock made earlier
    // would not reliably start from 10.
    QTRY_COMPARE(m_session->credit(), 10);
}

// The session was built on a reference to the book, so it goes first. It also has to be gone
// before the next init() replaces the timer board.
void TestPracticeSession::cleanup()
{
    m_session.reset();
    m_book.reset();
}

void TestPracticeSession::addNianfo()
{
    QCOMPARE(m_book->add(QStringLiteral("念佛"), &m_nianfo), PracticeNameProblem::none);
    // Written straight into the fake, so 念佛 starts at 3 beside the 10 of 功德.
    m_record.merit[m_nianfo] = 3;
}

void TestPracticeSession::knocksCountTowardsOnePractice_data()
{
    QTest::addColumn<bool>("switchFirst"); // to 念佛, else 功德 stays current
    QTest::addColumn<bool>("byId");        // knockPractice(念佛) rather than knock()
    QTest::addColumn<qint64>("firstMerit");
    QTest::addColumn<qint64>("nianfoMerit");
    QTest::addColumn<QList<qint64>>("shown"); // creditChanged after the knock
    QTest::newRow("功德 current, knock") << false << false << qint64(11) << qint64(3) << QList<qint64>{11};
    QTest::newRow("念佛 current, knock") << true << false << qint64(10) << qint64(4) << QList<qint64>{4};
    // The merit of 念佛 goes from 3 to 4 while 功德 stays current at 10. creditChanged speaks for the
    // current practice alone, so nothing is expected in the last column.
    QTest::newRow("功德 current, 念佛 knocked without switching")
        << false << true << qint64(10) << qint64(4) << QList<qint64>{};
    QTest::newRow("念佛 current, 念佛 knocked") << true << true << qint64(10) << qint64(4) << QList<qint64>{4};
}

void TestPracticeSession::knocksCountTowardsOnePractice()
{
    QFETCH(bool, switchFirst);
    QFETCH(bool, byId);
    QFETCH(qint64, firstMerit);
    QFETCH(qint64, nianfoMerit);
    QFETCH(QList<qint64>, shown);
    addNianfo();
    if (switchFirst)
        QVERIFY(m_book->setCurrent(m_nianfo));
    // The spies start after the switch, because setCurrent() itself emits creditChanged and would
    // add an entry to the list compared below.
    QSignalSpy credit(m_session.get(), &KnockSession::creditChanged);
    QSignalSpy any(m_session.get(), &KnockSession::practiceCreditChanged);
    QSignalSpy knocked(m_session.get(), &KnockSession::knocked);
    QSignalSpy which(m_session.get(), &KnockSession::practiceKnocked);
    if (byId)
        QVERIFY(m_session->knockPractice(m_nianfo));
    else
        m_session->knock();
    QCOMPARE(knocked.count(), 1);
    QCOMPARE(which.count(), 1);
    // The condition groups as (byId || switchFirst): 念佛 is knocked when named or when current,
    // else the first practice.
    const QString knockedId = byId || switchFirst ? m_nianfo : Practice::firstId;
    QCOMPARE(which.last().at(0).toString(), knockedId);
    QCOMPARE(m_record.lastKnocked, knockedId);
    QTRY_COMPARE(m_session->creditOf(Practice::firstId), firstMerit);
    QCOMPARE(m_store.entries.value("credit").toInteger(), firstMerit);
    QCOMPARE(m_session->creditOf(m_nianfo), nianfoMerit);
    // Each row ends at 14, as 11 + 3 or 10 + 4: one knock adds one to the total, whichever
    // practice it goes to.
    QCOMPARE(m_session->creditOfAll(), firstMerit + nianfoMerit);
    // Knocking by id must not move the current practice.
    QCOMPARE(m_book->currentId(), switchFirst ? m_nianfo : Practice::firstId);
    QList<qint64> got;
    for (const QList<QVariant>& args : credit)
        got << args.at(0).toLongLong();
    QCOMPARE(got, shown);
    QVERIFY(!any.isEmpty());
    QCOMPARE(any.last().at(0).toString(), knockedId);
    QCOMPARE(any.last().at(1).toLongLong(), knockedId == m_nianfo ? nianfoMerit : firstMerit);
    QVERIFY(m_session->creditIsNews());
}

void TestPracticeSession::unknownPracticeIsNotKnocked()
{
    QSignalSpy knocked(m_session.get(), &KnockSession::knocked);
    QVERIFY(!m_session->knockPractice(QStringLiteral("no-such-practice")));
    // A null id is refused like an unknown one; it does not fall back to the current practice.
    QVERIFY(!m_session->knockPractice(QString()));
    QCOMPARE(knocked.count(), 0);
    QCOMPARE(m_record.knocks, 0);
    QCOMPARE(m_session->credit(), 10);
}

void TestPracticeSession::resetTouchesTheCurrentOnly_data()
{
    QTest::addColumn<bool>("nianfoCurrent");
    QTest::newRow("功德") << false;
    QTest::newRow("念佛") << true;
}

void TestPracticeSession::resetTouchesTheCurrentOnly()
{
    QFETCH(bool, nianfoCurrent);
    addNianfo();
    if (nianfoCurrent)
        m_book->setCurrent(m_nianfo);
    QSignalSpy credit(m_session.get(), &KnockSession::creditChanged);
    m_session->resetMerit();
    QCOMPARE(credit.count(), 1);
    QCOMPARE(credit.last().at(0).toLongLong(), 0);
    QCOMPARE(m_session->creditOf(Practice::firstId), nianfoCurrent ? 10 : 0);
    // Resetting the first practice removes its entry from the store rather than writing 0. With 念佛
    // current the entry must survive.
    QCOMPARE(m_store.entries.contains("credit"), nianfoCurrent);
    QCOMPARE(m_session->creditOf(m_nianfo), nianfoCurrent ? 0 : 3);
}

void TestPracticeSession::switchShowsTheOthersMerit()
{
    addNianfo();
    QSignalSpy credit(m_session.get(), &KnockSession::creditChanged);
    QVERIFY(m_book->setCurrent(m_nianfo));
    QCOMPARE(credit.count(), 1);
    QCOMPARE(credit.last().at(0).toLongLong(), 3);
    QCOMPARE(m_session->credit(), 3);
    QVERIFY(m_book->setCurrent(Practice::firstId));
    QCOMPARE(credit.last().at(0).toLongLong(), 10);
    // The current one removed: the first is current, and its merit shown.
    m_book->setCurrent(m_nianfo);
    // The switch just before made 3 the last value heard, so the 10 below can only come from the
    // removal.
    QVERIFY(m_book->remove(m_nianfo));
    QCOMPARE(credit.last().at(0).toLongLong(), 10);
}

// The record's read brings the others' merits: the views hear them, the current one's as ever.
void TestPracticeSession::othersMeritsSaidWhenRead()
{
    addNianfo();
    m_book->setCurrent(m_nianfo);
    QSignalSpy credit(m_session.get(), &KnockSession::creditChanged);
    QSignalSpy any(m_session.get(), &KnockSession::practiceCreditChanged);
    // Changed behind the session's back: 99 can reach the views only through the read that
    // follows.
    m_record.merit[m_nianfo] = 99;
    m_record.readPractices();
    QTRY_COMPARE(credit.count(), 1);
    QCOMPARE(credit.last().at(0).toLongLong(), 99);
    QCOMPARE(any.last().at(0).toString(), m_nianfo);
}

void TestPracticeSession::keeperFillsAndKeepsTheBook()
{
    MemorySettingsStore file;
    file.entries.insert(QStringLiteral("practices/current"), QStringLiteral("b"));
    Settings settings(file);
    PracticeBook book;
    PracticeKeeper keeper(book, m_record, settings);
    // The kept choice "b" is not in the book yet, so the first practice stays current until the
    // record's list is read.
    QCOMPARE(book.currentId(), Practice::firstId);
    m_record.list = {Practice{Practice::firstId, Practice::firstName},
                     Practice{QStringLiteral("b"), QStringLiteral("念佛")},
                     Practice{QStringLiteral("c"), QStringLiteral("念佛")}};
    // init() does not clear this counter, so it is zeroed here for the write counts below to start
    // from the read.
    m_record.listWrites = 0;
    m_record.readPractices();
    // The repeated name is left out, and the mended list written back; the kept choice applied.
    QCOMPARE(book.count(), 2);
    QCOMPARE(book.currentId(), QStringLiteral("b"));
    QCOMPARE(m_record.listWrites, 1);
    QCOMPARE(m_record.list.size(), size_t(2));
    // Every change goes to the record; a switch to the settings; a removal takes its rows.
    QCOMPARE(book.rename(QStringLiteral("b"), QStringLiteral("大悲咒")), PracticeNameProblem::none);
    QCOMPARE(m_record.listWrites, 2);
    QCOMPARE(m_record.list[1].name, QStringLiteral("大悲咒"));
    book.setCurrent(Practice::firstId);
    QCOMPARE(settings.practicesCurrent(), Practice::firstId);
    QVERIFY(book.remove(QStringLiteral("b")));
    QCOMPARE(m_record.removed, QStringList{QStringLiteral("b")});
    QCOMPARE(m_record.list.size(), size_t(1));
}

void TestPracticeSession::targetsAreOwnElseTheSettings_data()
{
    QTest::addColumn<int>("own"); // the practice's round size and goal alike
    QTest::addColumn<int>("round");
    QTest::addColumn<int>("goal");
    // -1 means the practice has no target of its own and takes those of the settings. 0 is a
    // choice of its own, so the next row must give 0 and not 108 or 1000.
    QTest::newRow("as in 设置") << -1 << 108 << 1000;
    QTest::newRow("none for this one") << 0 << 0 << 0;
    QTest::newRow("its own") << 27 << 27 << 27;
}

void TestPracticeSession::targetsAreOwnElseTheSettings()
{
    QFETCH(int, own);
    MemorySettingsStore file;
    Settings settings(file);
    // The two settings differ so that a mix-up of round and goal shows in the -1 row; the
    // practice's own values are alike and could not reveal it.
    settings.setRoundSize(108);
    settings.setDailyGoal(1000);
    Practice practice{QStringLiteral("x"), QStringLiteral("念佛")};
    practice.roundSize = own;
    practice.dailyGoal = own;
    QTEST(PracticeTargets::roundSize(practice, settings), "round");
    QTEST(PracticeTargets::dailyGoal(practice, settings), "goal");
}

// Needs no GUI, but still gives the core application whose event loop the QTRY checks run. The moc
// include follows because the Q_OBJECT class is declared in this source file.
QTEST_GUILESS_MAIN(TestPracticeSession)
#include "tst_practicesession.moc"
