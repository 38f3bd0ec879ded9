#include "fakes.h"
#include "settings.h"
#include "syncwiring.h"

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
        QTest::newRow("an id of its own stays") << QStringLiteral("sync") << QStringLiteral("desk-1") << true << true;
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
        QCOMPARE(store.entries.contains(Settings::syncMachineKey), idKept);
        QCOMPARE(store.entries.contains(Settings::syncMachineNameKey), idKept);
        if (!idKept) {
            // Turned on later, the id made at start is the one kept.
            settings.setSyncFolder(dir.filePath(QStringLiteral("later")));
            QVERIFY(SyncFile::isMachineId(settings.syncMachine()));
            return;
        }
        QVERIFY(SyncFile::isMachineId(settings.syncMachine()));
        QCOMPARE(settings.syncMachine() == storedId, sameId);
        QCOMPARE(settings.syncMachineName(), QSysInfo::machineHostName());
    }
};

QTEST_GUILESS_MAIN(TestSyncWiring)
#include "tst_syncwiring.moc"
