#include "fakes.h"
#include "knocksession.h"
#include "knockundo.h"
#include "practice.h"
#include "practicebook.h"
#include "practicekeeper.h"
#include "settings.h"
#include "syncedmeritstore.h"
#include "syncedrecord.h"

#include <QSignalSpy>
#include <QTest>

using namespace klb;
using namespace klb::test;

// The session over the record and merit store as the sync folder has them.
class TestSyncedCounts final : public QObject {
    Q_OBJECT

private slots:
    void meritShown_data()
    {
        QTest::addColumn<bool>("on");
        QTest::addColumn<qint64>("shownAtStart");
        QTest::addColumn<qint64>("shownAfterKnock");
        QTest::newRow("off: this computer's merit") << false << qint64(7) << qint64(8);
        QTest::newRow("on: every computer's") << true << qint64(40) << qint64(41);
    }
    void meritShown()
    {
        QFETCH(bool, on);
        QFETCH(qint64, shownAtStart);
        QFETCH(qint64, shownAfterKnock);
        FakeMeritStore local;
        local.entries.insert(QStringLiteral("credit"), 7);
        FakeRecord record;
        FakeSyncedCounts synced;
        if (on)
            synced.merit = 40;
        SyncedMeritStore store(local, synced);
        SyncedRecord syncedRecord(record, synced);
        TimerBoard timers;
        KnockSession session(store, syncedRecord, timers.factory());
        QTRY_COMPARE(session.credit(), shownAtStart);
        session.knock();
        QTRY_COMPARE(session.credit(), shownAfterKnock);
        // This computer's own merit and record count the knock either way; the folder is told of it.
        QCOMPARE(local.entries.value(QStringLiteral("credit")).toInteger(), qint64(8));
        QCOMPARE(record.knocks, 1);
        QCOMPARE(synced.knocks, 1);
        session.resetMerit();
        QCOMPARE(synced.resets, QStringList{Practice::firstId});
        QTRY_COMPARE(session.credit(), qint64(0));
    }

    // Ctrl+Z with sync on: what the folder is told. Each letter a step: k knock, r reset, z Ctrl+Z, p 念佛 the
    // current practice, x the record emptied since (it cannot take a knock back), T both windows pass.
    void undoReachesTheFolder_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<QStringList>("told");
        QTest::addColumn<qint64>("merit"); // the folder's, of the current practice
        const QString g = Practice::firstId;
        QTest::newRow("功德: reset undone") << "kkkrz" << QStringList{g + "+43"} << qint64(43);
        QTest::newRow("功德: two resets undone together") << "kkrkkrz" << QStringList{g + "+44"} << qint64(44);
        QTest::newRow("功德: knock taken back") << "kkz" << QStringList{g + "@9", g + "-1"} << qint64(41);
        QTest::newRow("功德: knock taken back, the record emptied since")
            << "kkxz" << QStringList{g + "-1"} << qint64(41);
        QTest::newRow("念佛: reset undone") << "pkkkrz" << QStringList{"N+43"} << qint64(43);
        QTest::newRow("念佛: knock taken back, once") << "pkkz" << QStringList{"N@9", "N-1"} << qint64(41);
        QTest::newRow("念佛: knock taken back, the record emptied since")
            << "pkkxz" << QStringList{"N-1"} << qint64(41);
        QTest::newRow("nothing after the windows") << "kkrkT" << QStringList() << qint64(1);
    }
    void undoReachesTheFolder()
    {
        QFETCH(QString, script);
        QFETCH(QStringList, told);
        QFETCH(qint64, merit);
        FakeMeritStore local;
        FakeRecord record;
        FakeSyncedCounts synced;
        synced.merit = 40;
        SyncedMeritStore store(local, synced);
        SyncedRecord syncedRecord(record, synced);
        PracticeBook book;
        QString nianfo;
        QCOMPARE(book.add(QStringLiteral("念佛"), &nianfo), PracticeNameProblem::none);
        TimerBoard timers;
        KnockSession session(store, syncedRecord, book, timers.factory());
        KnockUndo undo(session, timers.factory());
        QTRY_COMPARE(session.credit(), qint64(40));
        for (const QChar step : script) {
            switch (step.toLatin1()) {
            case 'k':
                session.knock();
                break;
            case 'r':
                session.resetMerit();
                // 功德's merit before it is read in the store's order: offered once it is.
                QTRY_COMPARE(undo.offered(), KnockUndo::Kind::reset);
                break;
            case 'z':
                QVERIFY(undo.undo() != KnockUndo::Kind::none);
                break;
            case 'p':
                book.setCurrent(nianfo);
                QTRY_COMPARE(session.credit(), qint64(40));
                break;
            case 'x':
                record.knocks = 0;
                break;
            case 'T':
                timers.tick(KnockUndo::resetWindow);
                timers.tick(KnockUndo::knockWindow);
                QTRY_COMPARE(undo.offered(), KnockUndo::Kind::none);
                QCOMPARE(undo.undo(), KnockUndo::Kind::none);
                break;
            }
            // Each step's reads arrive before the next, as a person's clicks would find them.
            QTRY_COMPARE(session.credit(), *synced.merit);
        }
        told.replaceInStrings(QStringLiteral("N"), nianfo);
        QCOMPARE(synced.undos, told);
        QCOMPARE(*synced.merit, merit);
    }

    void tallyAddsTheOthers()
    {
        FakeRecord record;
        record.kept.add(record.day, 9, 2);
        FakeSyncedCounts synced;
        synced.others.add(record.day, 20, 5);
        SyncedRecord syncedRecord(record, synced);
        QCOMPARE(syncedRecord.tally().on(record.day), qint64(7));
        QSignalSpy changed(&syncedRecord, &PracticeRecord::changed);
        syncedRecord.addKnock();
        QCOMPARE(syncedRecord.tally().on(record.day), qint64(8));
        QCOMPARE(syncedRecord.tally().hours[9], qint64(3));
        synced.others.add(record.day.addDays(-1), 3, 4);
        synced.announce();
        QCOMPARE(syncedRecord.tally().total(), qint64(12));
        record.clear();
        QCOMPARE(syncedRecord.tally().total(), qint64(9));
        QCOMPARE(changed.size(), 3);
    }

    // Practices by id: the folder's merit and the others' knocks of each, and what the book does going to it.
    void practicesCarried()
    {
        const QString nianfo = QStringLiteral("b");
        FakeRecord record;
        record.list = {Practice{Practice::firstId, Practice::firstName}, Practice{nianfo, QStringLiteral("念佛")}};
        FakeSyncedCounts synced;
        synced.merit = 30;
        synced.othersBy[nianfo].add(record.day, 20, 5);
        SyncedRecord syncedRecord(record, synced);
        MemorySettingsStore file;
        Settings settings(file);
        PracticeBook book;
        PracticeKeeper keeper(book, syncedRecord, settings);
        record.readPractices();
        QCOMPARE(book.count(), 2);
        syncedRecord.addKnock(nianfo);
        QCOMPARE(record.lastKnocked, nianfo);
        QCOMPARE(synced.knocks, 1);
        QCOMPARE(syncedRecord.meritOf(nianfo), qint64(31));
        QCOMPARE(syncedRecord.tallyOf(nianfo).on(record.day), qint64(6));
        syncedRecord.resetMeritOf(nianfo);
        QCOMPARE(synced.resets, QStringList{nianfo});

        // Made elsewhere: joins with its name; another id standing for this one's 念佛: replaced by it.
        synced.folder = {{Practice::firstId, Practice::firstName, false},
                         {QStringLiteral("a0"), QStringLiteral("念佛"), false},
                         {QStringLiteral("x"), QStringLiteral("大悲咒"), false}};
        synced.standsFor[nianfo] = QStringLiteral("a0");
        synced.announce();
        QCOMPARE(book.count(), 3);
        QVERIFY(book.find(QStringLiteral("a0")) != nullptr);
        QVERIFY(book.find(nianfo) == nullptr);
        QCOMPARE(book.find(QStringLiteral("x"))->name, QStringLiteral("大悲咒"));
        // Nothing it took from the folder goes back to it as this computer's rename or remove.
        QCOMPARE(synced.renames, QStringList());
        QCOMPARE(synced.removes, QStringList());

        // Renamed and removed here: to the folder; deleted there: gone here.
        QCOMPARE(book.rename(QStringLiteral("x"), QStringLiteral("心经")), PracticeNameProblem::none);
        QCOMPARE(synced.renames, QStringList{QStringLiteral("x=心经")});
        QVERIFY(book.remove(QStringLiteral("x")));
        QVERIFY(synced.removes.contains(QStringLiteral("x")));
        synced.folder[1].deleted = true;
        synced.announce();
        QCOMPARE(book.count(), 1);
    }
};

QTEST_GUILESS_MAIN(TestSyncedCounts)
#include "tst_syncedcounts.moc"
