// The real window on a 1280 × 900 screen at the scale factors desktops use: it fits, opens
// centred, and comes back where it was left, unless that is no longer on a screen.
#include "e2etest.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QTest>

using namespace klb;

namespace {
// The sizes and positions expected below are worked out from this size, so changing it means
// working them out again.
const QSize screen(1280, 900);
} // namespace

class TestWindowFit final : public E2eTest {
    Q_OBJECT

public:
    using E2eTest::E2eTest;

private slots:
    void fitsTheScreen_data();
    void fitsTheScreen();
    void comesBackWhereItWasLeft();
    void savedOffScreenIsRecentred();

private:
    QProcess* start(const QString& scale = QStringLiteral("1"));
    // The app's window as the X server has it, in device pixels, once it is mapped.
    QRect geometry(QProcess* app);

    // Set by geometry(), 0 unless exactly one window matched. Each call overwrites it, so it
    // belongs to the app that was asked about last.
    WId m_window = 0;
};

QProcess* TestWindowFit::start(const QString& scale)
{
    // Set at every start, the default 1 included, so a start does not inherit the scale of an
    // earlier one in the same test. It has to be in place before the launch.
    m_desk.environment().insert(QStringLiteral("QT_SCALE_FACTOR"), scale);
    return m_desk.launch();
}

QRect TestWindowFit::geometry(QProcess* app)
{
    // With --all a window must match both the process id and the name; xdotool would otherwise
    // take either. The anchors keep out windows that merely contain the name.
    const QStringList search = {QStringLiteral("search"),          QStringLiteral("--all"),
                                QStringLiteral("--onlyvisible"),   QStringLiteral("--pid"),
                                QString::number(app->processId()), QStringLiteral("--name"),
                                QStringLiteral("^叩灵板$")};
    QRect shown;
    (void)QTest::qWaitFor(
        [&] {
            // Splitting empty output still gives one empty item, which converts to 0, so no match
            // and several matches both end as 0 and are tried again.
            const QList<QByteArray> ids = m_desk.xdotool(search).trimmed().split('\n');
            m_window = ids.size() == 1 ? ids.front().toULongLong() : 0;
            if (m_window == 0)
                return false;
            // Starts as -1 × -1, so isEmpty() stays true until both a width and a height have been
            // read.
            QSize size;
            for (const QByteArray& line : m_desk
                                              .xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"),
                                                        QString::number(m_window)})
                                              .split('\n')) {
                if (line.startsWith("WIDTH="))
                    size.setWidth(line.mid(6).toInt());
                else if (line.startsWith("HEIGHT="))
                    size.setHeight(line.mid(7).toInt());
            }
            shown = QRect(m_desk.windowOrigin(m_window), size);
            return !size.isEmpty();
        },
        10000);
    // Empty if ten seconds passed without a usable window. The wait's own result is dropped, so
    // callers test for this.
    return shown;
}

void TestWindowFit::fitsTheScreen_data()
{
    QTest::addColumn<QString>("scale");
    QTest::addColumn<QSize>("size"); // device pixels
    QTest::newRow("scale 1: 400 × 700") << QStringLiteral("1") << QSize(400, 700);
    // 400 × 1.5 = 600 fits the width; 700 × 1.5 = 1050 does not fit 900 and is cut to it.
    QTest::newRow("scale 1.5: shrunk to the height") << QStringLiteral("1.5") << QSize(600, 900);
    // 400 × 2 = 800 fits; 700 × 2 = 1400 is cut to 900.
    QTest::newRow("scale 2: shrunk to the height") << QStringLiteral("2") << QSize(800, 900);
}

void TestWindowFit::fitsTheScreen()
{
    QFETCH(QString, scale);
    QFETCH(QSize, size);
    QProcess* app = start(scale);
    const QRect shown = geometry(app);
    QVERIFY2(!shown.isEmpty(), "no window appeared");
    QVERIFY2(QRect(QPoint(), screen).contains(shown), qPrintable(QStringLiteral("window at %1,%2 %3×%4")
                                                                     .arg(shown.x())
                                                                     .arg(shown.y())
                                                                     .arg(shown.width())
                                                                     .arg(shown.height())));
    QCOMPARE(shown.size(), size);
    // Centred, to the rounding of the scale.
    QVERIFY(qAbs(shown.center().x() - QRect(QPoint(), screen).center().x()) <= 2);
    // A window 900 high inside the screen can only be at y 0, so this tells something at scale 1
    // only: 700 leaves 200 over, 100 above and 100 below.
    QVERIFY(qAbs(shown.center().y() - QRect(QPoint(), screen).center().y()) <= 2);
    quit(app);
}

void TestWindowFit::comesBackWhereItWasLeft()
{
    QProcess* first = start();
    QVERIFY(!geometry(first).isEmpty());
    const QString id = QString::number(m_window);
    // Neither side equals the first-run 400 × 700, so a window that merely opened at its default
    // size cannot pass for a restored one.
    m_desk.xdotool({QStringLiteral("windowsize"), id, QStringLiteral("420"), QStringLiteral("720")});
    m_desk.xdotool({QStringLiteral("windowmove"), id, QStringLiteral("100"), QStringLiteral("50")});
    const QRect left(100, 50, 420, 720);
    // The X server carries out the resize and the move in its own time. They must have arrived
    // before the app quits, or it would leave from another place.
    QTRY_COMPARE(geometry(first), left);
    quit(first);

    QProcess* second = start();
    QCOMPARE(geometry(second), left);
    quit(second);

    // At scale 2 the same place is off the 640 × 450 logical screen: shrunk to fit and centred.
    QProcess* scaled = start(QStringLiteral("2"));
    const QRect fitted = geometry(scaled);
    // The saved 420 × 720 is in logical pixels: 420 × 2 = 840 fits, 720 × 2 = 1440 is cut to 900.
    // The full height leaves only x to centre, at about 220.
    QCOMPARE(fitted.size(), QSize(840, 900));
    QVERIFY(qAbs(fitted.center().x() - QRect(QPoint(), screen).center().x()) <= 2);
    quit(scaled);
}

// As a monitor that was unplugged leaves it. Its size is not the one a window without settings
// opens at, so that only the saved window, moved onto the screen, passes.
void TestWindowFit::savedOffScreenIsRecentred()
{
    QVERIFY(m_desk.writeSettings("[window]\ngeometry=@Rect(1600 200 460 760)\n"));
    QProcess* app = start();
    QCOMPARE(geometry(app), QRect(410, 70, 460, 760));
    quit(app);
}

int main(int argc, char* argv[])
{
    return E2eTest::exec<TestWindowFit>(argc, argv, {QStringLiteral("Xvfb"), QStringLiteral("xdotool")}, screen);
}

#include "tst_windowfit.moc"
