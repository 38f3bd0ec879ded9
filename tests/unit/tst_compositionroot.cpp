/*
 * Checks how CompositionRoot::followAutostart keeps the login entry in step with the autostart
 * setting. Settings sits on an in-memory store, and FakeAutostart logs its writes in sets, so a
 * test can tell a needless write from none. The entry is brought in line when following begins and
 * again when the setting changes; a refusal goes to the console.
 */
#include "compositionroot.h"
#include "consolecapture.h"
#include "fakes.h"
#include "settings.h"

#include <QTest>

using namespace klb;
using namespace klb::test;

// What the composition root wires that a test can hold: the login entry following its setting.
class TestCompositionRoot final : public QObject {
    Q_OBJECT

private slots:
    void autostartAtStart_data();
    void autostartAtStart();
    void autostartFollowsTheSetting();
    void refusedEntryIsSaid();
};

void TestCompositionRoot::autostartAtStart_data()
{
    QTest::addColumn<bool>("settingOn");
    QTest::addColumn<bool>("entryThere");
    QTest::addColumn<QList<bool>>("sets");
    QTest::newRow("on, no entry: written") << true << false << QList<bool>{true};
    QTest::newRow("on, entry there: left") << true << true << QList<bool>{};
    // It may be the user's own.
    QTest::newRow("off, entry there: left") << false << true << QList<bool>{};
    QTest::newRow("off, no entry: nothing") << false << false << QList<bool>{};
}

void TestCompositionRoot::autostartAtStart()
{
    QFETCH(bool, settingOn);
    QFETCH(bool, entryThere);
    MemorySettingsStore file;
    // The value goes into the store before Settings is built, so it stands for one saved earlier,
    // with no change made during the run.
    file.entries.insert(Settings::autostartKey, settingOn);
    Settings settings(file);
    FakeAutostart entry;
    entry.present = entryThere;
    CompositionRoot::followAutostart(entry, settings);
    QTEST(entry.sets, "sets");
}

void TestCompositionRoot::autostartFollowsTheSetting()
{
    MemorySettingsStore file;
    Settings settings(file);
    FakeAutostart entry;
    CompositionRoot::followAutostart(entry, settings);
    settings.setAutostart(true);
    QVERIFY(entry.present);
    // An unrelated setting changes while autostart is on; the entry must not be written again, so
    // sets ends as exactly {true, false}.
    settings.setTrayIcon(false);
    settings.setAutostart(false);
    QVERIFY(!entry.present);
    QCOMPARE(entry.sets, (QList<bool>{true, false}));
}

void TestCompositionRoot::refusedEntryIsSaid()
{
    QStringList lines;
    ConsoleCapture capture(&lines);
    MemorySettingsStore file;
    Settings settings(file);
    FakeAutostart entry;
    entry.refuseWith = QStringLiteral("permission denied");
    CompositionRoot::followAutostart(entry, settings);
    settings.setAutostart(true);
    // The capture is released before lines is read and compared.
    capture.release();
    QCOMPARE(lines, QStringList{QStringLiteral("autostart: cannot write the login entry: permission denied")});
}

QTEST_GUILESS_MAIN(TestCompositionRoot)
#include "tst_compositionroot.moc"
