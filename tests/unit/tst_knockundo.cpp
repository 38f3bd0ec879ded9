#include "fakes.h"
#include "knocksession.h"
#include "knockundo.h"
#include "practicebook.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace klb;
using namespace klb::test;

// Ctrl+Z over the session and the record: a reset for 10 s, the last knock for 5 s.
class TestKnockUndo final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void steps_data();
    void steps();
    void restartOffersNothing();
    void resetIsInTheStoreAtOnce();
    void killedInTheWindow_data();
    void killedInTheWindow();

private:
    // Lets the store's answers and the windows' closes arrive.
    static void settle()
    {
        for (int turn = 0; turn < 4; ++turn)
            QCoreApplication::processEvents();
    }

    FakeMeritStore m_store;
    FakeRecord m_record;
    std::unique_ptr<TimerBoard> m_timers;
    // 功德 and 念佛.
    std::unique_ptr<PracticeBook> m_book;
    QString m_nianfo;
};

void TestKnockUndo::init()
{
    m_store.entries = {};
    m_store.setHealth(StoreHealth::ok);
    m_record.knocks = 0;
    m_record.takenBack = 0;
    m_record.kept = {};
    m_record.others.clear();
    m_record.merit.clear();
    m_timers = std::make_unique<TimerBoard>();
    m_book = std::make_unique<PracticeBook>();
    QCOMPARE(m_book->add(QStringLiteral("念佛"), &m_nianfo), PracticeNameProblem::none);
}

// Each letter one step: k knock, r reset, z Ctrl+Z, u undo the reset, b take back the knock,
// t the knock's 5 s pass, T the reset's 10 s pass, p 念佛 the current practice, g 功德 again. The
// merit is the current practice's at the end.
void TestKnockUndo::steps_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<qint64>("credit");
    QTest::addColumn<int>("recordKnocks");
    QTest::addColumn<int>("offered");
    using K = KnockUndo::Kind;
    QTest::newRow("reset undone") << "kkkrz" << qint64(3) << 3 << int(K::none);
    QTest::newRow("reset offered for its window") << "kkkr" << qint64(0) << 3 << int(K::reset);
    QTest::newRow("reset final after 10 s") << "kkkrTz" << qint64(0) << 3 << int(K::none);
    QTest::newRow("knocks after a reset kept on undo") << "kkkrkku" << qint64(5) << 5 << int(K::knock);
    QTest::newRow("Ctrl+Z takes the newer first") << "kkkrkzz" << qint64(3) << 3 << int(K::none);
    QTest::newRow("two resets undone together") << "kkrkkrz" << qint64(4) << 4 << int(K::none);
    QTest::newRow("nothing to undo after resetting 0") << "rz" << qint64(0) << 0 << int(K::none);
    QTest::newRow("last knock taken back") << "kkz" << qint64(1) << 1 << int(K::none);
    QTest::newRow("only the last knock") << "kkzz" << qint64(1) << 1 << int(K::none);
    QTest::newRow("knock final after 5 s") << "kktz" << qint64(2) << 2 << int(K::none);
    QTest::newRow("a later knock opens a window again") << "kktkz" << qint64(2) << 2 << int(K::none);
    QTest::newRow("reset closes the knock's window") << "kkrb" << qint64(0) << 2 << int(K::reset);
    QTest::newRow("reset's window outlives the knock's") << "kkrkt" << qint64(1) << 3 << int(K::reset);
    QTest::newRow("念佛: reset undone") << "pkkkrz" << qint64(3) << 3 << int(K::none);
    QTest::newRow("念佛: last knock taken back") << "pkkz" << qint64(1) << 1 << int(K::none);
    QTest::newRow("念佛's reset undone into 念佛 under 功德") << "pkkkrgkup" << qint64(3) << 4 << int(K::knock);
    QTest::newRow("念佛's knock taken back under 功德") << "pkkgzp" << qint64(1) << 1 << int(K::none);
    QTest::newRow("念佛's knock taken back, 功德 as it was") << "kpkkgz" << qint64(1) << 2 << int(K::none);
    QTest::newRow("功德's knock taken back under 念佛") << "kkpz" << qint64(0) << 1 << int(K::none);
    QTest::newRow("功德 keeps its merit over 念佛's undo") << "kpkkkrzg" << qint64(1) << 4 << int(K::none);
}

void TestKnockUndo::steps()
{
    QFETCH(QString, script);
    KnockSession session(m_store, m_record, *m_book, m_timers->factory());
    KnockUndo undo(session, m_timers->factory());
    QSignalSpy offered(&undo, &KnockUndo::resetOffered);
    settle();
    for (const QChar step : script) {
        switch (step.toLatin1()) {
        case 'k':
            session.knock();
            break;
        case 'r':
            session.resetMerit();
            break;
        case 'z':
            undo.undo();
            break;
        case 'u':
            QVERIFY(undo.undoReset());
            break;
        case 'b':
            QVERIFY(!undo.takeBackKnock());
            break;
        case 't':
            m_timers->tick(KnockUndo::knockWindow);
            break;
        case 'T':
            m_timers->tick(KnockUndo::resetWindow);
            break;
        case 'p':
            QVERIFY(m_book->setCurrent(m_nianfo));
            break;
        case 'g':
            QVERIFY(m_book->setCurrent(Practice::firstId));
            break;
        default:
            QFAIL("unknown step");
        }
        settle();
    }
    QTEST(session.credit(), "credit");
    QTEST(m_record.knocks, "recordKnocks");
    QTEST(int(undo.offered()), "offered");
    QCOMPARE(m_store.entries.value(QStringLiteral("credit")).toInteger(0), session.creditOf(Practice::firstId));
    QCOMPARE(m_record.kept.on(m_record.day) + m_record.tallyOf(m_nianfo).on(m_record.day), qint64(m_record.knocks));
    QCOMPARE(offered.isEmpty(), !script.contains(u'r') || script.startsWith(u'r'));
}

// A reset undone after a restart is not offered: its window has passed.
void TestKnockUndo::restartOffersNothing()
{
    {
        KnockSession session(m_store, m_record, m_timers->factory());
        KnockUndo undo(session, m_timers->factory());
        settle();
        session.knock();
        session.knock();
        session.resetMerit();
        settle();
        QVERIFY(undo.canUndoReset());
    }
    KnockSession session(m_store, m_record, m_timers->factory());
    KnockUndo undo(session, m_timers->factory());
    settle();
    QCOMPARE(undo.offered(), KnockUndo::Kind::none);
    QCOMPARE(undo.undo(), KnockUndo::Kind::none);
    settle();
    QCOMPARE(session.credit(), 0);
}

// Killed inside the window, the process leaves the store as the reset made it: nothing waits for the 10 s.
void TestKnockUndo::resetIsInTheStoreAtOnce()
{
    m_store.entries = {{"credit", 7}};
    KnockSession session(m_store, m_record, m_timers->factory());
    KnockUndo undo(session, m_timers->factory());
    settle();
    session.resetMerit();
    QVERIFY(!m_store.entries.contains(QStringLiteral("credit")));
    settle();
    QVERIFY(undo.canUndoReset());
    QVERIFY(undo.undoReset());
    QCOMPARE(m_store.entries.value(QStringLiteral("credit")).toInteger(), 7);
}

// The real preference file under a child killed with SIGKILL while a reset's undo is open, or just
// after it was undone: the file is whole and holds the one or the other, never something between.
void TestKnockUndo::killedInTheWindow_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("said");
    QTest::addColumn<QJsonValue>("credit");
    QTest::newRow("in the window: the reset is final")
        << QStringList() << QByteArray("offered") << QJsonValue(QJsonValue::Undefined);
    QTest::newRow("after 撤销: the merit is back") << QStringList{"undo"} << QByteArray("undone") << QJsonValue(5);
}

void TestKnockUndo::killedInTheWindow()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, said);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("preferences.json"));
    QProcess child;
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QStringLiteral(QT_TESTCASE_BUILDDIR "/undo_peer"), QStringList{path} + arguments);
    QVERIFY(child.waitForStarted());
    QByteArray out;
    QTRY_VERIFY_WITH_TIMEOUT((out += child.readAll()).contains(said + '\n'), 10000);
    // Busy, with its window open: it answers and is still running when killed.
    QCOMPARE(child.state(), QProcess::Running);
    ::kill(pid_t(child.processId()), SIGKILL);
    QVERIFY(child.waitForFinished());
    QCOMPARE(child.exitStatus(), QProcess::CrashExit);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    // The store keeps its entries under the app's name.
    QTEST(document.object().value(QStringLiteral("koulingban.credit")), "credit");
    // No temporary file of a write cut short is left beside it.
    const QStringList leftovers = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    QVERIFY2(leftovers.size() == 1, qPrintable(leftovers.join(u' ')));
}

QTEST_GUILESS_MAIN(TestKnockUndo)
#include "tst_knockundo.moc"
