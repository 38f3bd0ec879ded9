// The real binary on a private session bus of its own (a dbus-daemon per test function, which also
// starts the app on demand from its service file, as a desktop's bus does): org.freedesktop.Application
// called as a launcher, a desktop shortcut or a second start would, and the merit read off the disk
// and the window.
#include "buildconfig.h"
#include "e2etest.h"
#include "privatebus.h"
#include "sqliterecord.h"
#include "systemclock.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTest>

#include <memory>
#include <signal.h>

using namespace klb;

namespace {
const QString appId = QString::fromUtf8(buildconfig::appId);
const QString objectPath = QLatin1Char('/') + QString(appId).replace(QLatin1Char('.'), QLatin1Char('/'));
const QString interface = QStringLiteral("org.freedesktop.Application");
} // namespace

class TestDBus final : public E2eTest {
    Q_OBJECT

public:
    using E2eTest::E2eTest;

private slots:
    void eachActionDoesItsOne_data();
    void eachActionDoesItsOne();
    void quitWithTheMiniWindowOpen();
    void endSittingKeepsIt();
    void badCallsChangeNothing_data();
    void badCallsChangeNothing();
    void floodOfKnocksAllCount();
    void documentedShortcutKnocks();
    void practiceNamedOnTheBus();
    void secondStartActivatesOverTheBus();
    void actionStartsTheApp();
    void commandLineAction_data();
    void commandLineAction();

protected:
    void prepareRun() override;
    void finishRun() override;

private:
    QDBusConnection bus() const { return m_bus.connection(); }
    QDBusMessage call(const QString& method, const QVariantList& args, bool autoStart = false) const;
    // The app's window once it owns its name on the bus.
    WId openOnBus(QProcess* app, QPoint* block);
    // gdbus's exit code for ActivateAction(action, parameter, {}), what it said in error.
    int gdbusAction(const QString& action, const QString& parameter, QByteArray* error = nullptr);

    PrivateBus m_bus;
};

void TestDBus::prepareRun()
{
    QVERIFY2(m_bus.start(runDir().path(), m_desk.environment()), "cannot start a private bus");
    QFile service(m_bus.serviceDir() + QLatin1Char('/') + appId + QStringLiteral(".service"));
    QVERIFY(service.open(QIODevice::WriteOnly));
    service.write(QStringLiteral("[D-BUS Service]\nName=%1\nExec=%2\n").arg(appId, QStringLiteral(KLB_APP)).toUtf8());
}

void TestDBus::finishRun()
{
    // A copy the bus started is no child of ours: it goes by its pid on the bus.
    if (bus().isConnected()) {
        const QDBusReply<uint> pid = bus().interface()->servicePid(appId);
        if (pid.isValid())
            ::kill(pid_t(pid.value()), SIGKILL);
    }
    m_bus.stop();
}

QDBusMessage TestDBus::call(const QString& method, const QVariantList& args, bool autoStart) const
{
    QDBusMessage message = QDBusMessage::createMethodCall(appId, objectPath, interface, method);
    message.setArguments(args);
    message.setAutoStartService(autoStart);
    return bus().call(message, QDBus::Block, 20000);
}

WId TestDBus::openOnBus(QProcess* app, QPoint* block)
{
    const WId window = openWindow(app, block);
    if (window && !m_bus.waitForName(appId))
        return 0;
    return window;
}

void TestDBus::eachActionDoesItsOne_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<qint64>("credit"); // at least, on disk
    QTest::addColumn<bool>("statsShown");
    QTest::addColumn<bool>("quits");
    QTest::newRow("knock") << QStringLiteral("knock") << qint64(1) << false << false;
    QTest::newRow("auto-knock") << QStringLiteral("auto-knock") << qint64(2) << false << false;
    QTest::newRow("stats") << QStringLiteral("stats") << qint64(0) << true << false;
    QTest::newRow("quit") << QStringLiteral("quit") << qint64(0) << false << true;
}

void TestDBus::eachActionDoesItsOne()
{
    QFETCH(QString, action);
    QFETCH(qint64, credit);
    QFETCH(bool, statsShown);
    QFETCH(bool, quits);
    QProcess* app = m_desk.launch();
    QPoint block;
    const WId window = openOnBus(app, &block);
    QVERIFY2(window, "the app never came onto the bus");

    const QDBusMessage reply = call(QStringLiteral("ActivateAction"), {action, QVariantList(), QVariantMap()});
    QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
    if (quits) {
        QVERIFY(app->waitForFinished(5000));
        QCOMPARE(app->exitStatus(), QProcess::NormalExit);
        QCOMPARE(app->exitCode(), 0);
        return;
    }
    if (statsShown) {
        // The statistics screen has no woodblock.
        QTRY_VERIFY(E2eDesktop::woodblockIn(m_desk.grab(window)).isEmpty());
        // Asked again, it is one screen still: Escape goes back to the woodblock.
        QCOMPARE(call(QStringLiteral("ActivateAction"), {action, QVariantList(), QVariantMap()}).type(),
                 QDBusMessage::ReplyMessage);
        m_desk.xdotool({QStringLiteral("key"), QStringLiteral("Escape")});
        QTRY_VERIFY(!E2eDesktop::woodblockIn(m_desk.grab(window)).isEmpty());
    } else {
        QTRY_VERIFY_WITH_TIMEOUT(m_desk.storedCredit() >= credit, 8000);
        if (action == QLatin1String("knock")) {
            QVERIFY(m_desk.waitForCount(window, 1));
            QCOMPARE(m_desk.storedCredit(), 1);
        }
    }
    quit(app);
    // No file at all where nothing was knocked.
    if (credit == 0)
        QVERIFY(m_desk.storedCredit() <= 0);
    else
        QVERIFY(m_desk.storedCredit() >= credit);
}

// 结束本次 from the bus ends the sitting of the knocks before it, which is kept in the record.
void TestDBus::endSittingKeepsIt()
{
    QProcess* app = m_desk.launch();
    QPoint block;
    QVERIFY2(openOnBus(app, &block), "the app never came onto the bus");
    for (int i = 0; i < 3; ++i)
        QCOMPARE(
            call(QStringLiteral("ActivateAction"), {QStringLiteral("knock"), QVariantList(), QVariantMap()}).type(),
            QDBusMessage::ReplyMessage);
    QCOMPARE(
        call(QStringLiteral("ActivateAction"), {QStringLiteral("end-sitting"), QVariantList(), QVariantMap()}).type(),
        QDBusMessage::ReplyMessage);
    quit(app);
    // No file of its own any more.
    QVERIFY(!QFileInfo::exists(m_desk.dataDir() + QStringLiteral("/sittings.json")));
    const SystemClock clock;
    SqliteRecord record(m_desk.dataDir() + QStringLiteral("/practice-record.sqlite"), clock);
    record.start();
    QTRY_VERIFY(record.isLoaded());
    QCOMPARE(record.sittingsRead().size(), 1);
    QCOMPARE(record.sittingsRead().first().knocks, 3);
}

// 小木板 refuses to close (it goes back to the window): quit still quits, with the knocks on disk.
void TestDBus::quitWithTheMiniWindowOpen()
{
    QProcess* app = m_desk.launch();
    QPoint block;
    const WId window = openOnBus(app, &block);
    QVERIFY2(window, "the app never came onto the bus");
    QVERIFY2(openMiniWoodblock(app, window), "小木板 never opened");
    QCOMPARE(call(QStringLiteral("ActivateAction"), {QStringLiteral("knock"), QVariantList(), QVariantMap()}).type(),
             QDBusMessage::ReplyMessage);
    QCOMPARE(call(QStringLiteral("ActivateAction"), {QStringLiteral("quit"), QVariantList(), QVariantMap()}).type(),
             QDBusMessage::ReplyMessage);
    QVERIFY2(app->waitForFinished(5000), "the app did not quit");
    QCOMPARE(app->exitStatus(), QProcess::NormalExit);
    QCOMPARE(app->exitCode(), 0);
    QCOMPARE(m_desk.storedCredit(), 1);
}

void TestDBus::badCallsChangeNothing_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<QVariantList>("args");
    QTest::newRow("unknown action") << QStringLiteral("ActivateAction")
                                    << QVariantList{QStringLiteral("knock-twice"), QVariantList(), QVariantMap()};
    QTest::newRow("action with a parameter")
        << QStringLiteral("ActivateAction")
        << QVariantList{QStringLiteral("knock"), QVariantList{QVariant(5)}, QVariantMap()};
    QTest::newRow("action as a number") << QStringLiteral("ActivateAction") << QVariantList{42, QVariantList(), 1};
    QTest::newRow("action without arguments") << QStringLiteral("ActivateAction") << QVariantList{};
    QTest::newRow("activate with a string") << QStringLiteral("Activate") << QVariantList{QStringLiteral("knock")};
    QTest::newRow("a file to open") << QStringLiteral("Open")
                                    << QVariantList{QStringList{QStringLiteral("file:///etc/passwd")}, QVariantMap()};
    QTest::newRow("no such method") << QStringLiteral("Knock") << QVariantList{};
}

void TestDBus::badCallsChangeNothing()
{
    QFETCH(QString, method);
    QFETCH(QVariantList, args);
    QProcess* app = m_desk.launch();
    QPoint block;
    const WId window = openOnBus(app, &block);
    QVERIFY2(window, "the app never came onto the bus");

    const QDBusMessage reply = call(method, args);
    QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
    // Then one knock, and it is the only one; the woodblock still in front.
    QCOMPARE(call(QStringLiteral("ActivateAction"), {QStringLiteral("knock"), QVariantList(), QVariantMap()}).type(),
             QDBusMessage::ReplyMessage);
    QVERIFY(m_desk.waitForCount(window, 1));
    QTRY_COMPARE(m_desk.storedCredit(), 1);
    QCOMPARE(app->state(), QProcess::Running);
    quit(app);
    QCOMPARE(m_desk.storedCredit(), 1);
}

// A thousand calls as fast as the bus takes them: every one counted, none lost by a kill -9 soon after.
void TestDBus::floodOfKnocksAllCount()
{
    constexpr int knocks = 1000;
    QProcess* app = m_desk.launch();
    QPoint block;
    const WId window = openOnBus(app, &block);
    QVERIFY2(window, "the app never came onto the bus");

    std::vector<QDBusPendingCall> calls;
    calls.reserve(knocks);
    for (int i = 0; i < knocks; ++i) {
        QDBusMessage message =
            QDBusMessage::createMethodCall(appId, objectPath, interface, QStringLiteral("ActivateAction"));
        message.setArguments({QStringLiteral("knock"), QVariantList(), QVariantMap()});
        calls.push_back(bus().asyncCall(message, 30000));
    }
    for (QDBusPendingCall& pending : calls) {
        pending.waitForFinished();
        QVERIFY2(!pending.isError(), qPrintable(pending.error().message()));
    }
    // Every reply means a knock taken; the window is still answering.
    QVERIFY(m_desk.waitForCount(window, knocks, 10000));
    QTRY_COMPARE_WITH_TIMEOUT(m_desk.storedCredit(), qint64(knocks), 10000);
    ::kill(pid_t(app->processId()), SIGKILL);
    QVERIFY(app->waitForFinished(5000));
    QCOMPARE(m_desk.storedCredit(), qint64(knocks));
}

// The command the README and the man page give for a keyboard shortcut, as the desktop would run it.
void TestDBus::documentedShortcutKnocks()
{
    if (!E2eDesktop::missingTool({QStringLiteral("gdbus")}).isEmpty())
        QSKIP("needs gdbus (libglib2.0-bin)");
    QProcess* app = m_desk.launch();
    QPoint block;
    const WId window = openOnBus(app, &block);
    QVERIFY2(window, "the app never came onto the bus");
    QProcess gdbus;
    gdbus.setProcessEnvironment(m_desk.environment());
    gdbus.start(QStringLiteral("gdbus"),
                {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"), appId,
                 QStringLiteral("--object-path"), objectPath, QStringLiteral("--method"),
                 QStringLiteral("org.freedesktop.Application.ActivateAction"), QStringLiteral("knock"),
                 QStringLiteral("[]"), QStringLiteral("{}")});
    QVERIFY(gdbus.waitForFinished(10000));
    QVERIFY2(gdbus.exitCode() == 0, gdbus.readAllStandardError().constData());
    QVERIFY(m_desk.waitForCount(window, 1));
    QTRY_COMPARE(m_desk.storedCredit(), 1);
    quit(app);
}

int TestDBus::gdbusAction(const QString& action, const QString& parameter, QByteArray* error)
{
    QProcess gdbus;
    gdbus.setProcessEnvironment(m_desk.environment());
    gdbus.start(QStringLiteral("gdbus"),
                {QStringLiteral("call"), QStringLiteral("--session"), QStringLiteral("--dest"), appId,
                 QStringLiteral("--object-path"), objectPath, QStringLiteral("--method"),
                 QStringLiteral("org.freedesktop.Application.ActivateAction"), action, parameter,
                 QStringLiteral("{}")});
    if (!gdbus.waitForFinished(10000))
        return -1;
    if (error)
        *error = gdbus.readAllStandardError();
    return gdbus.exitStatus() == QProcess::NormalExit ? gdbus.exitCode() : -1;
}

// knock with a practice's name or id knocks that one without switching; practice switches; an
// unknown name, a number or no parameter for practice is an error and changes nothing.
void TestDBus::practiceNamedOnTheBus()
{
    if (!E2eDesktop::missingTool({QStringLiteral("gdbus")}).isEmpty())
        QSKIP("needs gdbus (libglib2.0-bin)");
    const QString nianfo = QStringLiteral("0b6f3c1e-8f1a-4d0e-9a57-5c2d7e9b4a10");
    const QString recordPath = m_desk.dataDir() + QStringLiteral("/practice-record.sqlite");
    QVERIFY(QDir().mkpath(m_desk.dataDir()));
    const SystemClock clock;
    {
        // 念佛 beside 功德, as the 功课 section leaves them.
        SqliteRecord record(recordPath, clock);
        record.start();
        QTRY_VERIFY(record.isLoaded());
        // And one named as a number reads: a number is still no name.
        record.setPractices({Practice{Practice::firstId, Practice::firstName}, Practice{nianfo, QStringLiteral("念佛")},
                             Practice{QStringLiteral("p42"), QStringLiteral("42")}});
        record.flush();
    }
    QProcess* app = m_desk.launch();
    QPoint block;
    const WId window = openOnBus(app, &block);
    QVERIFY2(window, "the app never came onto the bus");
    // Once the record is read, 念佛 is known.
    QVERIFY(QTest::qWaitFor([&] { return gdbusAction(QStringLiteral("knock"), QStringLiteral("[<'念佛'>]")) == 0; },
                            10000));
    // 功德 is still the current one.
    QCOMPARE(gdbusAction(QStringLiteral("knock"), QStringLiteral("[]")), 0);
    const QStringList refused{"knock [<42>]",        "knock [<'礼拜'>]",  "knock [<'念佛'>,<'念佛'>]", "practice []",
                              "practice [<'礼拜'>]", "practice [<true>]", "stats [<'念佛'>]"};
    for (const QString& call : refused) {
        QByteArray error;
        QVERIFY2(gdbusAction(call.section(u' ', 0, 0), call.section(u' ', 1), &error) != 0, qPrintable(call));
        QVERIFY2(error.contains("org.freedesktop.DBus.Error.InvalidArgs"), error.constData());
    }
    QCOMPARE(gdbusAction(QStringLiteral("practice"), QStringLiteral("[<'念佛'>]")), 0);
    // Now the current one: a knock without a parameter, and 小木板's or the shortcut's, are its.
    QCOMPARE(gdbusAction(QStringLiteral("knock"), QStringLiteral("[]")), 0);
    QCOMPARE(gdbusAction(QStringLiteral("knock"), QStringLiteral("[<'gongde'>]")), 0);
    quit(app);
    QCOMPARE(m_desk.storedCredit(), 2);
    SqliteRecord record(recordPath, clock);
    record.start();
    QTRY_VERIFY(record.isLoaded());
    QCOMPARE(record.meritOf(nianfo), 2);
    QCOMPARE(record.tallyOf(nianfo).total(), 2);
    QCOMPARE(record.tallyOf(Practice::firstId).total(), 2);
    QCOMPARE(record.tallyOf(QStringLiteral("p42")).total(), 0);
}

// Another data directory, so the local socket cannot find the first copy: only the bus can.
void TestDBus::secondStartActivatesOverTheBus()
{
    QProcess* first = m_desk.launch();
    QPoint block;
    const WId window = openOnBus(first, &block);
    QVERIFY2(window, "the app never came onto the bus");

    const QString otherData = runDir().filePath(QStringLiteral("other-data"));
    m_desk.environment().insert(QStringLiteral("XDG_DATA_HOME"), otherData);
    QProcess* second = m_desk.launch();
    QVERIFY(second->waitForFinished(10000));
    QCOMPARE(second->exitCode(), 0);
    QVERIFY(second->readAllStandardOutput().contains("is already running"));
    QCOMPARE(first->state(), QProcess::Running);
    quit(first);
}

// With no copy running, the bus starts one from its service file and the knock waits for it.
void TestDBus::actionStartsTheApp()
{
    const QDBusMessage reply =
        call(QStringLiteral("ActivateAction"), {QStringLiteral("knock"), QVariantList(), QVariantMap()}, true);
    QVERIFY2(reply.type() == QDBusMessage::ReplyMessage, qPrintable(reply.errorMessage()));
    QTRY_COMPARE_WITH_TIMEOUT(m_desk.storedCredit(), 1, 10000);
}

// The desktop entry's actions as a launcher without D-Bus activation runs them: on a second start
// the running copy performs it, on a first start the app starts and performs it.
void TestDBus::commandLineAction_data()
{
    QTest::addColumn<bool>("running");
    QTest::addColumn<QString>("action");
    QTest::addColumn<qint64>("credit"); // at least, on disk
    QTest::newRow("second start: knock") << true << QStringLiteral("knock") << qint64(1);
    QTest::newRow("second start: auto-knock") << true << QStringLiteral("auto-knock") << qint64(2);
    QTest::newRow("second start: quit") << true << QStringLiteral("quit") << qint64(0);
    QTest::newRow("first start: knock") << false << QStringLiteral("knock") << qint64(1);
}

void TestDBus::commandLineAction()
{
    QFETCH(bool, running);
    QFETCH(QString, action);
    QFETCH(qint64, credit);
    const QStringList args{QStringLiteral("--action"), action};
    QProcess* app = m_desk.launch({}, running ? QStringList() : args);
    QPoint block;
    const WId window = openOnBus(app, &block);
    QVERIFY2(window, "the app never came onto the bus");
    if (running) {
        QProcess* second = m_desk.launch({}, args);
        QVERIFY(second->waitForFinished(10000));
        QCOMPARE(second->exitCode(), 0);
        QVERIFY(second->readAllStandardOutput().contains("is already running"));
    }
    if (action == QLatin1String("quit")) {
        QVERIFY2(app->waitForFinished(5000), "the running copy did not quit");
        QCOMPARE(app->exitCode(), 0);
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(m_desk.storedCredit() >= credit, 8000);
    QCOMPARE(app->state(), QProcess::Running);
    quit(app);
}

int main(int argc, char* argv[])
{
    return E2eTest::exec<TestDBus>(argc, argv,
                                   {QStringLiteral("Xvfb"), QStringLiteral("xdotool"), QStringLiteral("dbus-daemon")});
}

#include "tst_dbus.moc"
