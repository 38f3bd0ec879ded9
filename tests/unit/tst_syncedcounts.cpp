#include "fakes.h"
#include "knocksession.h"
#include "practice.h"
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
};

QTEST_GUILESS_MAIN(TestSyncedCounts)
#include "tst_syncedcounts.moc"
