// The real binary in a real X window: a private Xvfb, real clicks through
// xdotool, quits by signal. The test is itself a client of that X server, so
// it reads the merit line straight off the app's window and compares it with
// its own rendering of the expected text.
//
// Set KLB_E2E_SHOTS to a directory to keep the grabs as PNG files.
#include "e2etest.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <memory>

using namespace klb;

namespace {
const QString alreadyRunning = QStringLiteral("叩灵板 is already running; showing its window");
constexpr int tolerance = E2eDesktop::Tolerance;
} // namespace

class TestE2e final : public E2eTest {
    Q_OBJECT

public:
    using E2eTest::E2eTest;

private slots:
    void knocksSurviveARestart();
    void secondStartDefersToTheRunningOne();
    void fastClicksAllCount();
    void heldKeyKnocksOnce();
    void sigtermEndsItWithTheMiniWindowOpen();
    void startHiddenWithNoTrayShowsTheWindow();
};

void TestE2e::knocksSurviveARestart()
{
    QProcess* first = m_desk.launch();
    QPoint block;
    const WId window = openWindow(first, &block);
    QVERIFY2(window, "no window with its woodblock appeared");
    QVERIFY(m_desk.waitForCount(window, 0));
    m_desk.click(block, 3, 300);
    QVERIFY(m_desk.waitForCount(window, 3));
    quit(first);
    QCOMPARE(m_desk.storedCredit(), 3);

    QProcess* second = m_desk.launch();
    const WId again = m_desk.waitForWindow(second);
    QVERIFY2(again, "no window appeared after the restart");
    QVERIFY(m_desk.waitForCount(again, 3));
    const QImage shown = m_desk.grab(again);
    m_desk.save(shown, QStringLiteral("window"));
    const QImage band = E2eDesktop::meritBand(shown);
    m_desk.save(band, QStringLiteral("merit"));
    QVERIFY(E2eDesktop::mismatch(band, m_desk.renderMerit(3, band.size())) <= tolerance);
    // Near misses must not pass, or the comparison proves nothing.
    for (const qint64 wrong : {0, 4, 8, 13, 30, 33}) {
        const QImage rendered = m_desk.renderMerit(wrong, band.size());
        m_desk.save(rendered, QStringLiteral("rendered-%1").arg(wrong));
        const int differing = E2eDesktop::mismatch(band, rendered);
        QVERIFY2(differing > 2 * tolerance,
                 qPrintable(QStringLiteral("\"当前功德: %1\" matches with %2 pixels off").arg(wrong).arg(differing)));
    }
    quit(second);
    QCOMPARE(m_desk.storedCredit(), 3);
}

void TestE2e::secondStartDefersToTheRunningOne()
{
    QProcess* first = m_desk.launch();
    QPoint block;
    const WId window = openWindow(first, &block);
    QVERIFY2(window, "no window with its woodblock appeared");
    m_desk.click(block, 1, 0);
    QVERIFY(m_desk.waitForCount(window, 1));

    // A window of ours over a corner of it, so that its coming to the front shows.
    QWidget cover;
    QPalette green = cover.palette();
    green.setColor(QPalette::Window, Qt::green);
    cover.setPalette(green);
    cover.setAutoFillBackground(true);
    cover.setGeometry(QRect(m_desk.windowOrigin(window) + QPoint(20, 560), QSize(100, 60)));
    cover.show();
    const QPoint corner = cover.geometry().center();
    QTRY_COMPARE(QColor(m_desk.onScreen(corner)), QColor(Qt::green));

    QProcess* second = m_desk.launch();
    QVERIFY2(second->waitForFinished(5000), "the second start did not exit");
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QVERIFY(QString::fromUtf8(second->readAllStandardOutput()).contains(alreadyRunning));

    QCOMPARE(first->state(), QProcess::Running);
    QTRY_VERIFY(E2eDesktop::isBrand(m_desk.onScreen(corner)));
    QVERIFY(m_desk.waitForCount(window, 1));
    QTRY_COMPARE(m_desk.storedCredit(), 1);
    m_desk.click(block, 1, 0);
    QVERIFY(m_desk.waitForCount(window, 2));
    QTRY_COMPARE(m_desk.storedCredit(), 2);

    // A crashed owner leaves its lock file behind; the next start takes it over.
    first->kill();
    QVERIFY(first->waitForFinished(5000));
    QProcess* third = m_desk.launch();
    const WId revived = m_desk.waitForWindow(third);
    QVERIFY2(revived, "no window after the owner was killed");
    QVERIFY(m_desk.waitForCount(revived, 2));
    QVERIFY(!QString::fromUtf8(third->readAllStandardOutput()).contains(alreadyRunning));

    QProcess* fourth = m_desk.launch();
    QVERIFY2(fourth->waitForFinished(5000), "a start beside the new owner did not exit");
    QCOMPARE(fourth->exitCode(), 0);
    QVERIFY(QString::fromUtf8(fourth->readAllStandardOutput()).contains(alreadyRunning));
    QCOMPARE(third->state(), QProcess::Running);
    quit(third);
}

void TestE2e::fastClicksAllCount()
{
    QProcess* app = m_desk.launch();
    QPoint block;
    const WId window = openWindow(app, &block);
    QVERIFY2(window, "no window with its woodblock appeared");
    // Pairs this fast arrive as double clicks; each press is a knock.
    m_desk.click(block, 40, 50);
    QVERIFY(m_desk.waitForCount(window, 40));
    m_desk.save(m_desk.grab(window), QStringLiteral("window"));
    quit(app);
    QCOMPARE(m_desk.storedCredit(), 40);
}

// The X server repeats a held key; the app must count the hold as one knock.
void TestE2e::heldKeyKnocksOnce()
{
    QProcess* app = m_desk.launch();
    const WId window = m_desk.waitForWindow(app);
    QVERIFY2(window, "no window appeared");
    QVERIFY(m_desk.waitForCount(window, 0));
    m_desk.xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(window)});
    m_desk.xdotool({QStringLiteral("keydown"), QStringLiteral("space")});
    QTest::qWait(2000); // the hold itself
    m_desk.xdotool({QStringLiteral("keyup"), QStringLiteral("space")});
    QVERIFY(m_desk.waitForCount(window, 1));
    quit(app);
    QCOMPARE(m_desk.storedCredit(), 1);
}

// Started at login to stay in the tray, on a desktop with no tray: the window shows as always, for
// nothing else could bring it.
void TestE2e::startHiddenWithNoTrayShowsTheWindow()
{
    QVERIFY(m_desk.writeSettings("[desktop]\nautostart=true\nstartHidden=true\n"));
    QProcess* app = m_desk.launch({}, {QStringLiteral("--autostart")});
    QPoint block;
    const WId window = openWindow(app, &block);
    QVERIFY2(window, "no window with its woodblock appeared");
    m_desk.click(block, 1, 0);
    QVERIFY(m_desk.waitForCount(window, 1));
    quit(app);
}

// 小木板 goes back to the window when closed; a logout's SIGTERM still ends the app, with the knocks
// on disk.
void TestE2e::sigtermEndsItWithTheMiniWindowOpen()
{
    QProcess* app = m_desk.launch();
    QPoint block;
    const WId window = openWindow(app, &block);
    QVERIFY2(window, "no window with its woodblock appeared");
    m_desk.click(block, 2, 150);
    QVERIFY(m_desk.waitForCount(window, 2));
    const WId mini = openMiniWoodblock(app, window);
    QVERIFY2(mini, "小木板 never opened");
    m_desk.click(m_desk.windowOrigin(mini) + QPoint(80, 80), 1, 0);
    QTRY_COMPARE(m_desk.storedCredit(), 3);
    quit(app);
    QCOMPARE(m_desk.storedCredit(), 3);
}

int main(int argc, char* argv[])
{
    return E2eTest::exec<TestE2e>(argc, argv);
}

#include "tst_e2e.moc"
