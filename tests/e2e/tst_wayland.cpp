// The real binary as a native Wayland client of weston (skipped where weston or Qt's Wayland plugin
// is missing). Weston's headless backend has no seat, so the clicks go to a weston nested in the
// private Xvfb (its X11 backend, drawing into an X window the test can click and read); the headless
// run shows that the window comes up and draws without any X server in reach.
#include "e2etest.h"
#include "weston.h"

#include <QDir>
#include <QImage>
#include <QLibraryInfo>
#include <QProcess>
#include <QTest>

using namespace klb;

namespace {

// The app's window in a shot of the whole output: where the brand colour is.
QImage windowIn(const QImage& output)
{
    const QImage image = output.convertToFormat(QImage::Format_RGB32);
    QRect window;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (E2eDesktop::isBrand(image.pixel(x, y)))
                window |= QRect(x, y, 1, 1);
    return image.copy(window);
}
} // namespace

class TestWayland final : public E2eTest {
    Q_OBJECT

public:
    using E2eTest::E2eTest;

private slots:
    void initTestCase();

    void threeKnocksCountAndAreKept();
    void drawsOnAHeadlessCompositor();

private:
    bool startWeston(const QStringList& backend) { return m_weston.start(m_desk, backend); }
    QProcess* launchOnWayland();
    bool pointerShownAt(WId output, QPoint at);
    // After the app, before the run directory goes.
    void finishRun() override { m_weston.stop(); }

    Weston m_weston;
};

void TestWayland::initTestCase()
{
    const QString plugin = QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms");
    if (QDir(plugin).entryList({QStringLiteral("libqwayland*.so")}).isEmpty())
        QSKIP("Qt's Wayland platform plugin (qt6-wayland) is not installed");
}

QProcess* TestWayland::launchOnWayland()
{
    Weston::useFor(m_desk.environment());
    return m_desk.launch();
}

bool TestWayland::pointerShownAt(WId output, QPoint at)
{
    const QPoint inside = at - m_desk.windowOrigin(output);
    const QRect around(inside - QPoint(12, 12), QSize(24, 24));
    const QImage before = m_desk.grab(output).copy(around);
    m_desk.xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y())});
    return QTest::qWaitFor([&] { return m_desk.grab(output).copy(around) != before; }, 10000);
}

void TestWayland::threeKnocksCountAndAreKept()
{
    // Kiosk: the window fills the output, which is the size it asks for.
    QVERIFY2(startWeston({QStringLiteral("--backend=x11-backend.so"), QStringLiteral("--use-pixman"),
                          QStringLiteral("--width=400"), QStringLiteral("--height=700"),
                          QStringLiteral("--shell=kiosk-shell.so")}),
             "weston did not start");
    WId output = 0;
    QVERIFY(QTest::qWaitFor(
        [&] {
            const QList<QByteArray> ids =
                m_desk.xdotool({QStringLiteral("search"), QStringLiteral("--class"), QStringLiteral("^weston")})
                    .trimmed()
                    .split('\n');
            output = ids.front().toULongLong();
            return output != 0;
        },
        10000));
    // Weston draws its pointer into the output: out of the way, in a corner.
    const QPoint corner = m_desk.windowOrigin(output) + QPoint(2, 690);
    m_desk.xdotool({QStringLiteral("mousemove"), QString::number(corner.x()), QString::number(corner.y())});
    QProcess* app = launchOnWayland();
    QVERIFY(QTest::qWaitFor(
        [&] { return app->state() != QProcess::Running || !E2eDesktop::woodblockIn(m_desk.grab(output)).isEmpty(); },
        10000));
    QVERIFY2(app->state() == QProcess::Running, app->readAllStandardError().constData());
    m_desk.save(m_desk.grab(output), QStringLiteral("window"));
    QVERIFY(m_desk.waitForCount(output, 0));
    const QPoint block = m_desk.woodblockCentre(output);
    QVERIFY(!block.isNull());
    // A click counts only once weston has seen the pointer over the window and told the app; weston's own
    // pointer drawn there says it has.
    QVERIFY2(pointerShownAt(output, block), "weston never drew its pointer over the woodblock");
    m_desk.click(block, 3, 300);
    QVERIFY(m_desk.waitForCount(output, 3));
    QTRY_COMPARE(m_desk.storedCredit(), 3);
    quit(app);
    QCOMPARE(m_desk.storedCredit(), 3);
}

void TestWayland::drawsOnAHeadlessCompositor()
{
    // The desktop shell: its panel above a window of the size the app chose.
    QVERIFY2(startWeston({QStringLiteral("--backend=headless-backend.so"), QStringLiteral("--use-pixman"),
                          QStringLiteral("--width=640"), QStringLiteral("--height=800"), QStringLiteral("--debug")}),
             "weston did not start");
    QProcess* app = launchOnWayland();
    // The compositor's own screenshot of its output (weston allows it with --debug).
    QImage shot;
    const bool drawn = QTest::qWaitFor(
        [&] {
            if (app->state() != QProcess::Running)
                return true;
            QDir base(m_desk.base());
            for (const QString& name : base.entryList({QStringLiteral("wayland-screenshot-*.png")}))
                base.remove(name);
            QProcess shooter;
            shooter.setProcessEnvironment(m_desk.environment());
            shooter.setWorkingDirectory(m_desk.base());
            shooter.start(QStringLiteral("weston-screenshooter"));
            if (!shooter.waitForFinished(5000))
                shooter.kill();
            const QStringList shots = base.entryList({QStringLiteral("wayland-screenshot-*.png")});
            shot = shots.isEmpty() ? QImage() : QImage(base.filePath(shots.front()));
            return !shot.isNull() && !E2eDesktop::woodblockIn(windowIn(shot)).isEmpty();
        },
        15000);
    QVERIFY2(app->state() == QProcess::Running, app->readAllStandardError().constData());
    m_desk.save(shot, QStringLiteral("output"));
    QVERIFY2(drawn, "the compositor's output never showed the woodblock");
    quit(app);
}

int main(int argc, char* argv[])
{
    return E2eTest::exec<TestWayland>(argc, argv,
                                      {QStringLiteral("Xvfb"), QStringLiteral("xdotool"), QStringLiteral("weston")});
}

#include "tst_wayland.moc"
