// 结束本次 as the desktop asks it: the `end-sitting` action over a private session bus of the test's
// own (a real dbus-daemon), into the window's actions, the sitting and its dedication.
#include "applicationbus.h"
#include "dialogoverlay.h"
#include "fakes.h"
#include "knocksession.h"
#include "myapp.h"
#include "navigator.h"
#include "privatebus.h"
#include "recordsittings.h"
#include "settings.h"
#include "sitting.h"
#include "sittingdedication.h"
#include "sittingwiring.h"
#include "sqliterecord.h"
#include "windowactions.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QTemporaryDir>
#include <QTest>

using namespace klb;
using namespace klb::test;

namespace {
const QString appId = QStringLiteral("org.example.SittingBusTest");
} // namespace

class TestSittingBus final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void endSittingOverTheBus_data();
    void endSittingOverTheBus();
    void keptAcrossRuns();
    void settingsTakenLive();
    void autoKnockRemembered_data();
    void autoKnockRemembered();

private:
    QTemporaryDir m_dir;
    PrivateBus m_bus;
};

void TestSittingBus::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    QVERIFY2(m_bus.start(m_dir.path(), environment), "cannot start a private bus");
    // The app's side takes the session bus: this one, before anything has opened it.
    qputenv("DBUS_SESSION_BUS_ADDRESS", environment.value(QStringLiteral("DBUS_SESSION_BUS_ADDRESS")).toUtf8());
}

void TestSittingBus::endSittingOverTheBus_data()
{
    QTest::addColumn<bool>("dedication");
    QTest::newRow("回向 on") << true;
    QTest::newRow("回向 off") << false;
}

void TestSittingBus::endSittingOverTheBus()
{
    QFETCH(bool, dedication);
    FakeMeritStore store;
    FakeRecord record;
    FakeClock clock;
    TimerBoard timers;
    MemorySettingsStore file;
    Settings settings(file);
    settings.setDedication(dedication);
    Navigator window(&MyApp::theme);
    window.resize(400, 700);
    KnockSession session(store, record, timers.factory());
    SittingWiring wiring(session, record, settings, clock, timers.factory());
    SittingDedication shown(window, wiring.sitting(), settings);
    WindowActions actions(window, session);
    actions.setSittingEnd(wiring.ender([&actions] { actions.activate({}); }));
    ApplicationBus appBus(appId);
    QVERIFY(appBus.publish(actions));
    QVERIFY(m_bus.waitForName(appId));

    for (int i = 0; i < 3; ++i)
        session.knock();
    clock.at = clock.at.addSecs(75);
    QVERIFY(wiring.sitting().running());

    // Asked from another connection, as a launcher would; this process answers it on its own loop.
    QDBusMessage call =
        QDBusMessage::createMethodCall(appId, ApplicationBus::objectPath(appId),
                                       QStringLiteral("org.freedesktop.Application"), QStringLiteral("ActivateAction"));
    call.setArguments({QStringLiteral("end-sitting"), QVariantList(), QVariantMap()});
    QDBusPendingCall pending = m_bus.connection().asyncCall(call, 10000);
    QDBusPendingCallWatcher watcher(pending);
    QTRY_VERIFY(watcher.isFinished());
    QVERIFY2(!pending.isError(), qPrintable(pending.error().message()));
    QVERIFY(!wiring.sitting().running());
    QCOMPARE(wiring.sitting().past().size(), 1);
    QCOMPARE(wiring.sitting().past().first().knocks, 3);
    DialogOverlay* dialog = window.currentDialog();
    QCOMPARE(dialog != nullptr, dedication);
    // Where it shows, the window has come forward to show it.
    QCOMPARE(window.isVisible(), dedication);
    if (dedication) {
        QCOMPARE(dialog->title(), QStringLiteral("回向"));
        QVERIFY(dialog->message().endsWith(QStringLiteral("本次 3 次 · 01:15")));
    }
}

// Each run's ended sittings go to the record ahead of the earlier runs', also one ended before the
// record was read; a sitting still going at quit is kept as it stood at its last knock.
void TestSittingBus::keptAcrossRuns()
{
    const QString path = m_dir.filePath(QStringLiteral("kept/practice-record.sqlite"));
    FakeMeritStore store;
    FakeRecord record;
    FakeClock clock;
    TimerBoard timers;
    MemorySettingsStore file;
    Settings settings(file);
    // knocks, 结束本次 (at once, before the record is read, or after), knocks again, quit.
    const auto run = [&](int knocks, bool beforeTheRead, qsizetype earlier) {
        SqliteRecord kept(path, clock);
        RecordSittings sittings(kept);
        KnockSession session(store, record, timers.factory());
        SittingWiring wiring(session, record, settings, clock, timers.factory(), &sittings);
        if (!beforeTheRead) {
            kept.start();
            QTRY_COMPARE(wiring.sitting().past().size(), earlier);
        }
        for (int i = 0; i < knocks; ++i)
            session.knock();
        wiring.sitting().end();
        if (beforeTheRead)
            kept.start();
        QTRY_COMPARE(wiring.sitting().past().size(), earlier + 1);
        for (int i = 0; i < knocks; ++i)
            session.knock();
        wiring.sitting().close();
    };
    run(2, true, 0);
    run(5, false, 2);
    run(7, true, 4);
    SqliteRecord kept(path, clock);
    RecordSittings sittings(kept);
    QList<SittingSummary> read;
    sittings.load([&read](const QList<SittingSummary>& past, bool) { read = past; });
    kept.start();
    QTRY_COMPARE(read.size(), 6);
    QList<qint64> knocks;
    for (const SittingSummary& sitting : read)
        knocks << sitting.knocks;
    QCOMPARE(knocks, (QList<qint64>{7, 7, 5, 5, 2, 2}));
}

// The gap and the pace follow 设置 at once, also while a sitting and auto-knock run.
void TestSittingBus::settingsTakenLive()
{
    FakeMeritStore store;
    FakeRecord record;
    FakeClock clock;
    TimerBoard timers;
    MemorySettingsStore file;
    Settings settings(file);
    settings.setSittingGap(30);
    settings.setAutoKnockPace(500);
    KnockSession session(store, record, timers.factory());
    SittingWiring wiring(session, record, settings, clock, timers.factory());
    QCOMPARE(wiring.sitting().gap(), std::chrono::minutes(30));
    session.setAutoKnockOn(true);
    QCOMPARE(timers.timers.back()->period, std::chrono::milliseconds(500));
    settings.setAutoKnockPace(7500);
    QCOMPARE(session.autoKnockPeriodNow(), std::chrono::milliseconds(7500));
    QCOMPARE(timers.timers.back()->period, std::chrono::milliseconds(7500));
    settings.setSittingGap(5);
    QCOMPARE(wiring.sitting().gap(), std::chrono::minutes(5));
    // A value out of range reads as the default.
    file.entries.insert(Settings::autoKnockPaceKey, 100);
    emit settings.autoKnockPaceChanged(settings.autoKnockPace());
    QCOMPARE(session.autoKnockPeriodNow(), KnockSession::autoKnockPeriod);
}

void TestSittingBus::autoKnockRemembered_data()
{
    QTest::addColumn<bool>("remember");
    QTest::addColumn<bool>("wasOn");
    QTest::addColumn<bool>("onAtStart");
    QTest::newRow("not remembered") << false << true << false;
    QTest::newRow("remembered, was off") << true << false << false;
    QTest::newRow("remembered, was on") << true << true << true;
}

void TestSittingBus::autoKnockRemembered()
{
    QFETCH(bool, remember);
    QFETCH(bool, wasOn);
    FakeMeritStore store;
    FakeRecord record;
    FakeClock clock;
    TimerBoard timers;
    MemorySettingsStore file;
    Settings settings(file);
    settings.setRememberAutoKnock(remember);
    settings.setAutoKnockWasOn(wasOn);
    KnockSession session(store, record, timers.factory());
    SittingWiring wiring(session, record, settings, clock, timers.factory());
    QTEST(session.autoKnockOn(), "onAtStart");
    // Switched, it is kept only while remembered.
    session.toggleAutoKnock();
    QCOMPARE(settings.autoKnockWasOn(), remember ? session.autoKnockOn() : wasOn);
}

QTEST_MAIN(TestSittingBus)
#include "tst_sittingbus.moc"
