// A knock from anywhere on Wayland: the real binary as a native client of a headless weston, on a
// private session bus with the real xdg-desktop-portal, which finds a test backend of the global
// shortcuts (tests/support/portalbackend.cpp) by a .portal file matched to XDG_CURRENT_DESKTOP. The
// test presses and releases the key as the desktop would (the backend's Activated and Deactivated);
// the merit is read off the disk.
#include "buildconfig.h"
#include "e2etest.h"
#include "privatebus.h"
#include "testportal.h"
#include "weston.h"

#include <QDBusMessage>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QProcess>
#include <QTest>

using namespace klb;

namespace {
const QString appId = QString::fromUtf8(buildconfig::appId);
} // namespace

class TestPortalShortcut final : public E2eTest {
    Q_OBJECT

public:
    using E2eTest::E2eTest;

private slots:
    void initTestCase();
    void eachPressKnocksOnce_data();
    void eachPressKnocksOnce();
    void noShortcutIsSaidOnce_data();
    void noShortcutIsSaidOnce();

protected:
    void prepareRun() override;
    void finishRun() override;

private:
    void writeSettings(const QByteArray& desktop);
    // The portal as the desktop has it: the backend ("grant" or "refuse"; none if empty), then the
    // frontend, which offers the interface only where the backend's .portal file is there.
    bool startPortal(const QString& backend, bool portalFile = true, bool frontend = true);
    QProcess* launchApp();
    QDBusMessage callBackend(const QString& method, const QVariantList& args = {}) const
    {
        return TestPortal::callBackend(m_bus, method, args);
    }

    PrivateBus m_bus;
    Weston m_weston;
};

void TestPortalShortcut::initTestCase()
{
    const QString plugin = QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms");
    if (QDir(plugin).entryList({QStringLiteral("libqwayland*.so")}).isEmpty())
        QSKIP("Qt's Wayland platform plugin (qt6-wayland) is not installed");
    if (!TestPortal::installed())
        QSKIP("xdg-desktop-portal is not installed");
}

void TestPortalShortcut::prepareRun()
{
    QProcessEnvironment& env = m_desk.environment();
    QVERIFY(TestPortal::prepare(runDir().path(), QStringLiteral("org.freedesktop.impl.portal.GlobalShortcuts"), env));
    QVERIFY2(m_bus.start(runDir().path(), env), "cannot start a private bus");
    QVERIFY2(m_weston.start(m_desk, {QStringLiteral("--backend=headless-backend.so"), QStringLiteral("--use-pixman"),
                                     QStringLiteral("--width=640"), QStringLiteral("--height=800")}),
             "weston did not start");
    Weston::useFor(env);
}

// Takes down in the reverse of the order in prepareRun, so weston never outlives the bus.
void TestPortalShortcut::finishRun()
{
    m_weston.stop();
    m_bus.stop();
}

void TestPortalShortcut::writeSettings(const QByteArray& desktop)
{
    QVERIFY(m_desk.writeSettings("[desktop]\n" + desktop));
}

bool TestPortalShortcut::startPortal(const QString& backend, bool portalFile, bool frontend)
{
    const TestPortal::Launch launch = [this](const QString& program, const QStringList& args) {
        m_desk.launch(program, args);
    };
    if (!backend.isEmpty() && !TestPortal::startBackend(launch, m_bus, {backend}))
        return false;
    if (!portalFile)
        QFile::remove(TestPortal::portalFile(runDir().path()));
    return !frontend || TestPortal::startFrontend(launch, m_bus);
}

// A name that never appears gives only a warning: the process is returned all the same, and the
// caller's own checks fail with their own message.
QProcess* TestPortalShortcut::launchApp()
{
    QProcess* app = m_desk.launch();
    // On the bus, and its window up: the shortcut is asked for once the window is there.
    if (!m_bus.waitForName(appId, 10000))
        qWarning("the app never came onto the bus: %s", app->readAllStandardError().constData());
    return app;
}

void TestPortalShortcut::eachPressKnocksOnce_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<QString>("bound");
    // What the desktop sees of the key: d down (Activated), u up (Deactivated); o another shortcut of
    // the session pressed and released.
    QTest::addColumn<QString>("keys");
    // The rows must spell out qint64(3), since the type streamed in has to match the column's
    // exactly.
    QTest::addColumn<qint64>("knocks");
    // In duoduoud each of the three d counts. The two o belong to another shortcut, and the u
    // after the second o releases a key that is already up; none of these adds a knock.
    QTest::newRow("three presses") << QByteArray("knockAnywhere=true\n") << QStringLiteral("knock|叩一下|CTRL+ALT+k")
                                   << QStringLiteral("duoduoud") << qint64(3);
    // In ddudd the first d knocks and the second is the key still held; after u the next d knocks
    // and the last is held again, which makes 2.
    QTest::newRow("a held key, then a press")
        << QByteArray("knockAnywhere=true\n") << QStringLiteral("knock|叩一下|CTRL+ALT+k") << QStringLiteral("ddudd")
        << qint64(2);
    QTest::newRow("one of the user's") << QByteArray("knockAnywhere=true\nknockAnywhereShortcut=Ctrl+Shift+F9\n")
                                       << QStringLiteral("knock|叩一下|CTRL+SHIFT+F9") << QStringLiteral("dud")
                                       << qint64(2);
}

void TestPortalShortcut::eachPressKnocksOnce()
{
    QFETCH(QByteArray, settings);
    QFETCH(QString, bound);
    QFETCH(QString, keys);
    QFETCH(qint64, knocks);
    writeSettings(settings);
    QVERIFY2(startPortal(QStringLiteral("grant")), "the portal never came onto the bus");
    QProcess* app = launchApp();
    QStringList shortcuts;
    // An error reply yields an empty list, so the loop keeps asking until the shortcut is bound.
    // The assignment inside the condition keeps the last answer for the comparison below.
    QTRY_VERIFY2_WITH_TIMEOUT(
        !(shortcuts = QDBusReply<QStringList>(callBackend(QStringLiteral("Bound"))).value()).isEmpty(),
        app->readAllStandardOutput().constData(), 10000);
    QCOMPARE(shortcuts, QStringList{bound});

    // d passes only the first condition and u only the second, while o passes both and so is
    // pressed and then released. Each call waits for its reply, which keeps the order.
    for (const QChar key : keys) {
        const QString id = key == u'o' ? QStringLiteral("another") : QStringLiteral("knock");
        if (key != u'u')
            QCOMPARE(callBackend(QStringLiteral("Press"), {id}).type(), QDBusMessage::ReplyMessage);
        if (key != u'd')
            QCOMPARE(callBackend(QStringLiteral("Release"), {id}).type(), QDBusMessage::ReplyMessage);
    }
    QTRY_COMPARE(m_desk.storedCredit(), knocks);
    quit(app);
    // The wait above ends as soon as the number is reached; comparing again after the quit catches
    // a surplus knock that was stored later.
    QCOMPARE(m_desk.storedCredit(), knocks);
    QVERIFY(!app->readAllStandardOutput().contains("knock anywhere"));
}

void TestPortalShortcut::noShortcutIsSaidOnce_data()
{
    QTest::addColumn<QString>("backend");
    QTest::addColumn<bool>("portalFile");
    QTest::addColumn<bool>("frontend");
    QTest::addColumn<QByteArray>("said");
    QTest::newRow("no portal on the bus") << QString() << true << false << QByteArray("no desktop portal offers");
    QTest::newRow("a portal without the interface")
        << QString() << false << true << QByteArray("no desktop portal offers");
    // The .portal file promises the interface but nobody owns the backend's name, so the failure
    // comes a step later than in the rows above, with another message.
    QTest::newRow("its backend not running") << QString() << true << true << QByteArray("opened no session");
    QTest::newRow("the user says no") << QStringLiteral("refuse") << true << true
                                      << QByteArray("the desktop did not bind CTRL+ALT+k");
}

// The app runs on, and knocks by the bus as by its window, whatever the desktop cannot give.
void TestPortalShortcut::noShortcutIsSaidOnce()
{
    QFETCH(QString, backend);
    QFETCH(bool, portalFile);
    QFETCH(bool, frontend);
    QFETCH(QByteArray, said);
    writeSettings("knockAnywhere=true\n");
    QVERIFY2(startPortal(backend, portalFile, frontend), "the portal never came onto the bus");
    QProcess* app = launchApp();
    QByteArray output;
    // Reading drains the pipe, so the pieces are gathered in output; a message split between two
    // polls is still found.
    QTRY_VERIFY2_WITH_TIMEOUT((output += app->readAllStandardOutput()).contains("knock anywhere"), output.constData(),
                              10000);
    QVERIFY2(output.contains(said), output.constData());
    // Only the refusing row has a backend to ask. It lists one entry although the app reports the
    // shortcut as not bound.
    if (!backend.isEmpty())
        QCOMPARE(QDBusReply<QStringList>(callBackend(QStringLiteral("Bound"))).value().size(), 1);

    // The object path is the app id with a leading slash and its dots turned into slashes:
    // org.example.App would give /org/example/App.
    QDBusMessage knock =
        QDBusMessage::createMethodCall(appId, QLatin1Char('/') + QString(appId).replace(u'.', u'/'),
                                       QStringLiteral("org.freedesktop.Application"), QStringLiteral("ActivateAction"));
    // The empty list and map are the action's parameters and the platform data; ActivateAction
    // takes three arguments, so they cannot be left out.
    knock.setArguments({QStringLiteral("knock"), QVariantList(), QVariantMap()});
    QCOMPARE(m_bus.connection().call(knock, QDBus::Block, 5000).type(), QDBusMessage::ReplyMessage);
    QTRY_COMPARE(m_desk.storedCredit(), 1);
    quit(app);
    output += app->readAllStandardOutput();
    // Counted over everything gathered up to the exit, so a repeat after the bus knock or during
    // the quit fails too.
    QCOMPARE(output.count("knock anywhere"), 1);
}

int main(int argc, char* argv[])
{
    return E2eTest::exec<TestPortalShortcut>(
        argc, argv, {QStringLiteral("Xvfb"), QStringLiteral("weston"), QStringLiteral("dbus-daemon")});
}

#include "tst_portalshortcut.moc"
