// 外观 跟随系统 in the real binary on a private X server and session bus, with the real
// xdg-desktop-portal, which finds the settings of a test backend (tests/support/portalbackend.cpp) by
// a .portal file matched to XDG_CURRENT_DESKTOP: the window drawn dark or light as the desktop says,
// and redrawn when it changes its mind; with no portal, light and said once.
#include "colorscheme.h"
#include "e2etest.h"
#include "facecolours.h"
#include "myapp.h"
#include "privatebus.h"
#include "testportal.h"

#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

using namespace klb;

namespace {
// Beside the top bar and the merit line, above the woodblock: the face alone.
const QPoint facePoint(5, 300);
} // namespace

class TestDesktopAppearance final : public E2eTest {
    Q_OBJECT

public:
    using E2eTest::E2eTest;

private slots:
    void initTestCase();
    void followsTheDesktop_data();
    void followsTheDesktop();
    void noPortalIsLight();

protected:
    void prepareRun() override;
    void finishRun() override;

private:
    void writeSettings(const QByteArray& display);
    QRgb faceOf(WId window) const { return m_desk.grab(window).pixel(facePoint); }
    QDBusMessage callBackend(const QString& method, const QVariantList& args) const
    {
        return TestPortal::callBackend(m_bus, method, args);
    }

    PrivateBus m_bus;
    const QRgb m_light = FaceColours::light().face;
    const QRgb m_dark = FaceColours::of(ColorScheme::darkFromSeed(MyApp::seedColour)).face;
};

void TestDesktopAppearance::initTestCase()
{
    if (!TestPortal::installed())
        QSKIP("xdg-desktop-portal is not installed");
}

void TestDesktopAppearance::prepareRun()
{
    QProcessEnvironment& env = m_desk.environment();
    QVERIFY(TestPortal::prepare(runDir().path(), QStringLiteral("org.freedesktop.impl.portal.Settings"), env));
    QVERIFY2(m_bus.start(runDir().path(), env), "cannot start a private bus");
}

void TestDesktopAppearance::finishRun()
{
    m_bus.stop();
}

void TestDesktopAppearance::writeSettings(const QByteArray& display)
{
    QVERIFY(m_desk.writeSettings("[display]\n" + display));
}

void TestDesktopAppearance::followsTheDesktop_data()
{
    QTest::addColumn<QByteArray>("settings");
    QTest::addColumn<uint>("desktop"); // color-scheme: 1 dark, 2 light
    QTest::addColumn<bool>("dark");    // drawn dark at first
    QTest::addColumn<bool>("follows"); // and follows the desktop's change
    QTest::newRow("跟随系统, a dark desktop") << QByteArray("appearance=2\n") << 1U << true << true;
    QTest::newRow("跟随系统, a light desktop") << QByteArray("appearance=2\n") << 2U << false << true;
    QTest::newRow("深色 whatever the desktop says") << QByteArray("appearance=1\n") << 2U << true << false;
    QTest::newRow("浅色 whatever the desktop says") << QByteArray() << 1U << false << false;
}

void TestDesktopAppearance::followsTheDesktop()
{
    QFETCH(QByteArray, settings);
    QFETCH(uint, desktop);
    QFETCH(bool, dark);
    QFETCH(bool, follows);
    writeSettings(settings);
    const TestPortal::Launch launch = [this](const QString& program, const QStringList& args) {
        m_desk.launch(program, args);
    };
    QVERIFY(TestPortal::startBackend(launch, m_bus, {QStringLiteral("grant"), QString::number(desktop)}));
    QVERIFY(TestPortal::startFrontend(launch, m_bus));

    QProcess* app = m_desk.launch();
    const WId window = m_desk.waitForWindow(app);
    QVERIFY(window);
    QTRY_COMPARE(faceOf(window), dark ? m_dark : m_light);

    QCOMPARE(callBackend(QStringLiteral("SetColorScheme"), {desktop == 1U ? 2U : 1U}).type(),
             QDBusMessage::ReplyMessage);
    const bool now = follows ? !dark : dark;
    QTRY_COMPARE(faceOf(window), now ? m_dark : m_light);
    // Nothing else arrives later to undo it.
    QTest::qWait(200);
    QCOMPARE(faceOf(window), now ? m_dark : m_light);
    quit(app);
    QVERIFY(!app->readAllStandardOutput().contains("appearance"));
}

void TestDesktopAppearance::noPortalIsLight()
{
    writeSettings("appearance=2\n");
    QProcess* app = m_desk.launch();
    const WId window = m_desk.waitForWindow(app);
    QVERIFY(window);
    QByteArray said;
    QTRY_VERIFY((said += app->readAllStandardOutput()).contains("appearance:"));
    QCOMPARE(faceOf(window), m_light);
    quit(app);
    said += app->readAllStandardOutput();
    QCOMPARE(said.count("appearance:"), 1);
}

int main(int argc, char* argv[])
{
    return E2eTest::exec<TestDesktopAppearance>(
        argc, argv, {QStringLiteral("Xvfb"), QStringLiteral("xdotool"), QStringLiteral("dbus-daemon")});
}

#include "tst_desktopappearance.moc"
