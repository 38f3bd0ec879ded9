// The real window framed by a real window manager (openbox) on a 1366 × 768 screen at the scale
// factors desktops use: the whole frame, title bar and close button included, is on the screen, and a
// size one scale forced does not come back at another.
#include "e2etest.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QRegularExpression>
#include <QTest>

using namespace klb;

namespace {
const QSize screen(1366, 768);
} // namespace

class TestWindowFrame final : public E2eTest {
    Q_OBJECT

public:
    using E2eTest::E2eTest;

private slots:
    void frameFitsTheScreen_data();
    void frameFitsTheScreen();
    void forcedSizeIsNotKept();

protected:
    void prepareRun() override;

private:
    QProcess* start(const QString& scale);
    // The app's window with its frame, in device pixels, once the window manager has framed it.
    QRect framed(QProcess* app, QRect* client);
    QByteArray xprop(const QStringList& args);
};

QByteArray TestWindowFrame::xprop(const QStringList& args)
{
    QProcess tool;
    tool.start(QStringLiteral("xprop"),
               QStringList{QStringLiteral("-display"), QString::fromLatin1(m_desk.display())} + args);
    tool.waitForFinished(5000);
    return tool.readAllStandardOutput();
}

void TestWindowFrame::prepareRun()
{
    for (const QString& tool : {QStringLiteral("openbox"), QStringLiteral("xprop"), QStringLiteral("xwininfo")})
        if (!E2eDesktop::missingTool({tool}).isEmpty())
            QSKIP(qPrintable(tool + QStringLiteral(" is not installed")));
    // The X server outlives each test function, and with it the last window manager's word.
    xprop({QStringLiteral("-root"), QStringLiteral("-remove"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")});
    QProcess* wm = m_desk.launch(QStringLiteral("openbox"));
    // Busy: it has said on the root window that it manages the screen.
    QTRY_VERIFY_WITH_TIMEOUT(
        xprop({QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")}).contains("window id"), 10000);
    QCOMPARE(wm->state(), QProcess::Running);
}

QProcess* TestWindowFrame::start(const QString& scale)
{
    m_desk.environment().insert(QStringLiteral("QT_SCALE_FACTOR"), scale);
    return m_desk.launch();
}

QRect TestWindowFrame::framed(QProcess* app, QRect* client)
{
    QRect frame;
    const WId window = m_desk.waitForWindow(app);
    if (!window) {
        qWarning("no window; the app said: %s", app->readAllStandardOutput().right(2000).constData());
        return {};
    }
    const QString id = QString::number(window);
    static const QRegularExpression extents(QStringLiteral("= (\\d+), (\\d+), (\\d+), (\\d+)"));
    static const QRegularExpression where(
        QStringLiteral(
            "Absolute upper-left X: +(-?\\d+).*Absolute upper-left Y: +(-?\\d+).*Width: +(\\d+).*Height: +(\\d+)"),
        QRegularExpression::DotMatchesEverythingOption);
    // Settled: framed, and the same twice running (the app may still fit it). The X server's word
    // for where the content is: xdotool counts a reparented window's offset twice.
    QRect last;
    (void)QTest::qWaitFor(
        [&] {
            const QRegularExpressionMatch margins = extents.match(
                QString::fromLatin1(xprop({QStringLiteral("-id"), id, QStringLiteral("_NET_FRAME_EXTENTS")})));
            QProcess info;
            info.start(QStringLiteral("xwininfo"),
                       {QStringLiteral("-display"), QString::fromLatin1(m_desk.display()), QStringLiteral("-id"), id});
            info.waitForFinished(5000);
            const QRegularExpressionMatch at = where.match(QString::fromLatin1(info.readAllStandardOutput()));
            if (!margins.hasMatch() || !at.hasMatch())
                return false;
            *client =
                QRect(at.captured(1).toInt(), at.captured(2).toInt(), at.captured(3).toInt(), at.captured(4).toInt());
            const QRect now = client->adjusted(-margins.captured(1).toInt(), -margins.captured(3).toInt(),
                                               margins.captured(2).toInt(), margins.captured(4).toInt());
            const bool settled = now == last && now != *client;
            last = now;
            frame = now;
            return settled;
        },
        10000);
    return frame;
}

void TestWindowFrame::frameFitsTheScreen_data()
{
    QTest::addColumn<QString>("scale");
    QTest::newRow("scale 1") << QStringLiteral("1");
    QTest::newRow("scale 1.25: shrunk to the height") << QStringLiteral("1.25");
    QTest::newRow("scale 2: shrunk to the height") << QStringLiteral("2");
}

void TestWindowFrame::frameFitsTheScreen()
{
    QFETCH(QString, scale);
    QProcess* app = start(scale);
    QRect client;
    const QRect frame = framed(app, &client);
    QVERIFY2(!frame.isEmpty(), "the window was never framed");
    const QString said = QStringLiteral("frame at %1,%2 %3×%4, window at %5,%6 %7×%8")
                             .arg(frame.x())
                             .arg(frame.y())
                             .arg(frame.width())
                             .arg(frame.height())
                             .arg(client.x())
                             .arg(client.y())
                             .arg(client.width())
                             .arg(client.height());
    QVERIFY2(QRect(QPoint(), screen).contains(frame), qPrintable(said));
    quit(app);
}

// Shrunk at scale 2, then at scale 1 again: the size of a first run at scale 1, not the shrunk one.
void TestWindowFrame::forcedSizeIsNotKept()
{
    QProcess* first = start(QStringLiteral("1"));
    QRect atOne;
    QVERIFY(!framed(first, &atOne).isEmpty());
    quit(first);
    QVERIFY(QFile::remove(m_desk.settingsFile()));

    QProcess* scaled = start(QStringLiteral("2"));
    QRect atTwo;
    QVERIFY(!framed(scaled, &atTwo).isEmpty());
    quit(scaled);

    QProcess* again = start(QStringLiteral("1"));
    QRect back;
    QVERIFY(!framed(again, &back).isEmpty());
    QCOMPARE(back.size(), atOne.size());
    quit(again);
}

int main(int argc, char* argv[])
{
    return E2eTest::exec<TestWindowFrame>(argc, argv, {QStringLiteral("Xvfb"), QStringLiteral("xdotool")}, screen);
}

#include "tst_windowframe.moc"
