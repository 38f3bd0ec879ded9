/*
 * Builds SyncWiring on settings, a record and a merit store held in memory, and looks at what it
 * does as it starts. The first test checks when a machine id is made, kept or replaced. The second
 * lets it join a real folder that already has another computer's file, then reads both the merged
 * figures and the file it wrote. What it starts from has to be in the stores before it is
 * constructed.
 */
#include "durablefile.h"
#include "fakes.h"
#include "practice.h"
#include "settings.h"
#include "syncedits.h"
#include "syncwiring.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace klb;
using namespace klb::test;

// This computer's machine id and name: made at first use, kept in the settings only once a folder is set.
class TestSyncWiring final : public QObject {
    Q_OBJECT

private slots:
    void identity_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QString>("storedId");
        QTest::addColumn<bool>("idKept");
        QTest::addColumn<bool>("sameId");
        QTest::newRow("never synced: nothing written") << QString() << QString() << false << false;
        QTest::newRow("a folder: made and kept") << QStringLiteral("sync") << QString() << true << false;
        // A well-formed id must outlast restarts: under a new one, this computer's earlier file
        // would look like another computer's.
        QTest::newRow("an id of its own stays") << QStringLiteral("sync") << QStringLiteral("desk-1") << true << true;
        // The id becomes part of a file name, so one with a path in it is replaced.
        QTest::newRow("a bad id is made anew") << QStringLiteral("sync") << QStringLiteral("../etc") << true << false;
    }
    void identity()
    {
        QFETCH(QString, folder);
        QFETCH(QString, storedId);
        QFETCH(bool, idKept);
        QFETCH(bool, sameId);
        QTemporaryDir dir;
        MemorySettingsStore store;
        if (!folder.isEmpty())
            store.entries.insert(Settings::syncFolderKey, dir.filePath(folder));
        if (!storedId.isEmpty())
            store.entries.insert(Settings::syncMachineKey, storedId);
        Settings settings(store);
        FakeClock clock;
        FakeRecord record;
        FakeMeritStore merit;
        SyncWiring wiring(settings, clock, dir.path(), record, merit);
        // Read straight after construction, without running the event loop: the id and the name
        // are written by the constructor, and both or neither.
        QCOMPARE(store.entries.contains(Settings::syncMachineKey), idKept);
        QCOMPARE(store.entries.contains(Settings::syncMachineNameKey), idKept);
        if (!idKept) {
            // Turned on later, the id made at start is the one kept.
            settings.setSyncFolder(dir.filePath(QStringLiteral("later")));
            // Setting the folder is enough to have a valid id in the settings at once; no restart
            // is needed.
            QVERIFY(SyncFile::isMachineId(settings.syncMachine()));
            return;
        }
        QVERIFY(SyncFile::isMachineId(settings.syncMachine()));
        QCOMPARE(settings.syncMachine() == storedId, sameId);
        QCOMPARE(settings.syncMachineName(), QSysInfo::machineHostName());
    }

    // The first time this computer meets a folder it brings every practice it has, 功德's merit from the store and
    // the others' from the record, with their days; a computer already in the folder sees their sum.
    void joinsWithEveryPractice()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("shared"));
        QVERIFY(QDir().mkpath(folder));
        SyncFile other;
        other.machine = QStringLiteral("other");
        SyncEdits::knock(other, {}, Practice::firstId, QDate(2026, 12, 1), 8, 4);
        // The other computer's file must be there before the wiring starts. An empty string is
        // what a write that went well returns.
        QCOMPARE(DurableFile::write(QDir(folder).filePath(SyncFile::fileName(other.machine)), other.toJson()),
                 QString());

        MemorySettingsStore store;
        store.entries.insert(Settings::syncFolderKey, folder);
        // A fixed id, so that the name of the written file is known below.
        store.entries.insert(Settings::syncMachineKey, QStringLiteral("here"));
        Settings settings(store);
        FakeClock clock;
        FakeRecord record;
        const QString nianfo = QStringLiteral("n1");
        record.list = {Practice{Practice::firstId, Practice::firstName}, Practice{nianfo, QStringLiteral("念佛")}};
        record.kept.add(record.day, 9, 7);
        // 50 knocks against a merit of 45 on the next line: the difference shows that the merit is
        // not worked out from the days.
        record.others[nianfo].add(record.day, 10, 50);
        record.merit[nianfo] = 45;
        FakeMeritStore merit;
        merit.entries.insert(QStringLiteral("credit"), 7);
        SyncWiring wiring(settings, clock, dir.path(), record, merit);
        // The 7 from the merit store and the other computer's 4. The practice below is known here
        // alone and keeps its 45.
        QTRY_COMPARE(wiring.record().meritOf(Practice::firstId), qint64(11));
        QTRY_COMPARE(wiring.record().meritOf(nianfo), qint64(45));
        // Has the file written now, so it can be read from disk without waiting.
        wiring.flush();
        const QString mine = QDir(folder).filePath(SyncFile::fileName(QStringLiteral("here")));
        QFile file(mine);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const std::optional<SyncFile> written = SyncFile::fromJson(file.readAll());
        QVERIFY(written.has_value());
        const SyncPractice* p = written->find(nianfo);
        QVERIFY(p != nullptr);
        QCOMPARE(p->name, QStringLiteral("念佛"));
        QCOMPARE(p->total, qint64(45));
        QCOMPARE(p->knocks.on(record.day), qint64(50));
        // Without a creation time it could not be told which practice was made first when another
        // computer has one of the same name.
        QVERIFY(p->createdMs > 0);
        // The own share alone, not the merged 11. Writing the sum would count the other computer's
        // 4 twice at the next merge.
        QCOMPARE(written->find(Practice::firstId)->total, qint64(7));
    }
};

QTEST_GUILESS_MAIN(TestSyncWiring)
#include "tst_syncwiring.moc"
