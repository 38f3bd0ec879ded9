// The real binary in a real X window: a private Xvfb, real clicks through
// xdotool, quits by signal. The test is itself a client of that X server, so
// it reads the merit line straight off the app's window and compares it with
// its own rendering of the expected text.
//
// Set KLB_E2E_SHOTS to a directory to keep the grabs as PNG files.
#include "fonts.h"
#include "palette.h"
#include "topbar.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <optional>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace klb;

namespace {

constexpr int meritStripHeight = 20; // below the title row, as the knock screen lays it out
// Looked for in the standard output of a start that finds another instance, so it has to match the
// app's message word for word.
const QString alreadyRunning = QStringLiteral("叩灵板 is already running; showing its window");

// A private X server, started before QApplication so that this process can
// connect to it. Dies with this process even when the test crashes.
class XServer final {
public:
    ~XServer() { stop(); }

    // Forks directly and returns true once Xvfb has reported its display through a pipe. With
    // -displayfd Xvfb picks a free number itself, so this server does not collide with others on
    // the machine. On failure *error is set and no child is left.
    bool start(const QString& logPath, QString* error)
    {
        int fds[2];
        // Both ends close on exec, so the only one Xvfb inherits is the copy made for it below.
        if (::pipe2(fds, O_CLOEXEC) != 0) {
            *error = QStringLiteral("pipe: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        const QByteArray log = QFile::encodeName(logPath);
        // Taken before the fork, for the child to compare with.
        const pid_t parent = ::getpid();
        m_pid = ::fork();
        if (m_pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            // If the parent died before prctl() took effect, no death signal will come. The child
            // then has another parent and leaves by itself.
            if (::getppid() != parent)
                ::_exit(127);
            const int displayFd = ::dup(fds[1]); // without close-on-exec
            const int out = ::open(log.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(out, STDOUT_FILENO);
            ::dup2(out, STDERR_FILENO);
            // The descriptor is passed as decimal text. -noreset below keeps the server from
            // resetting itself when its last client disconnects, as may happen between two runs of
            // the app.
            const QByteArray fd = QByteArray::number(displayFd);
            ::execlp("Xvfb", "Xvfb", "-displayfd", fd.constData(), "-screen", "0", "640x800x24", "-nolisten", "tcp",
                     "-noreset", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(fds[1]);
        if (m_pid < 0) {
            ::close(fds[0]);
            *error = QStringLiteral("fork: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        // Xvfb writes its display number once it accepts connections.
        QByteArray number;
        // The parent has closed its own write end by now, so an Xvfb that dies shows as end of
        // file and not as a 10 s wait.
        pollfd reader{fds[0], POLLIN, 0};
        // The number may come in pieces, "1" and then "2\n" for 12, so only the newline ends it.
        // The 10 s apply to each wait for more.
        while (!number.endsWith('\n') && ::poll(&reader, 1, 10000) > 0) {
            char buffer[16];
            const ssize_t got = ::read(fds[0], buffer, sizeof buffer);
            if (got <= 0)
                break;
            number.append(buffer, got);
        }
        ::close(fds[0]);
        bool ok = false;
        m_display = number.trimmed().toInt(&ok);
        // A timeout, an early end of file and a program that could not be executed all leave no
        // number to convert, and end up here.
        if (!ok) {
            // Stopped before its log is read, so that the log is complete.
            stop();
            QFile logFile(logPath);
            (void)logFile.open(QIODevice::ReadOnly);
            *error = QStringLiteral("Xvfb did not start: %1").arg(QString::fromLocal8Bit(logFile.readAll()));
            return false;
        }
        return true;
    }

    void stop()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGTERM);
        bool reaped = false;
        // Up to 300 rounds of 10 ms, so about 3 s for a clean exit before SIGKILL.
        for (int i = 0; i < 300 && !reaped; ++i) {
            // With WNOHANG, 0 means still running. The child's id means it was reaped, and -1 that
            // there is nothing to wait for; both end the loop.
            reaped = ::waitpid(m_pid, nullptr, WNOHANG) != 0;
            if (!reaped)
                ::usleep(10000);
        }
        if (!reaped) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        // Makes a second call do nothing: main() stops the server and the destructor calls this
        // again. A process id that has been reaped may by then belong to another process.
        m_pid = -1;
    }

    QByteArray display() const { return ':' + QByteArray::number(m_display); }

private:
    pid_t m_pid = -1;
    int m_display = -1;
};

// Pixels whose grey differs by more than a third of the text's contrast with
// the background: antialiasing may shade an edge differently, another glyph
// changes whole strokes.
int mismatch(const QImage& a, const QImage& b)
{
    // With greys of 240 and 90, for instance, the contrast is 150 and delta 50: a pixel that is 50
    // off passes, one that is 51 off counts.
    static const int delta = qAbs(qGray(Palette::meritText().rgb()) - qGray(Palette::brand().rgb())) / 3;
    // Images of different sizes count as wholly different, which also keeps pixel() below within
    // both.
    if (a.size() != b.size())
        return a.width() * a.height();
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += qAbs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > delta;
    return count;
}

// The app's own rendering matches with none off; the nearest wrong count
// ("8" for "3") is some 25 off.
constexpr int tolerance = 6;

// Draws the merit line as the app is expected to draw it. Text, font, margins and colours have to
// agree with the app's own label, since the result is compared with a grab pixel by pixel.
QImage renderMerit(qint64 count, QSize size)
{
    QLabel label(QStringLiteral("当前功德: ") + QString::number(count));
    label.setTextFormat(Qt::PlainText);
    label.setFont(Fonts::ui(16, QFont::Bold));
    label.setContentsMargins(16, 0, 16, 0);
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, Palette::meritText());
    label.setPalette(palette);
    label.resize(size);
    QImage image(size, QImage::Format_RGB32);
    image.fill(Palette::brand());
    // DrawChildren alone leaves out the widget's background, so the brand colour filled in above
    // stays behind the text.
    label.render(&image, {}, {}, QWidget::DrawChildren);
    return image;
}

bool isBrand(QRgb pixel)
{
    const QRgb brand = Palette::brand().rgb();
    // Each channel may be up to 11 off: for a brand red of 100, values from 89 to 111 pass.
    return qAbs(qRed(pixel) - qRed(brand)) < 12 && qAbs(qGreen(pixel) - qGreen(brand)) < 12 &&
           qAbs(qBlue(pixel) - qBlue(brand)) < 12;
}

// The woodblock is the only thing drawn in the middle half of the window.
QRect woodblockBounds(const QImage& window)
{
    // Starts empty and grows by each pixel that is not the brand colour. It stays empty if there
    // is none.
    QRect box;
    // In a window 600 high these are rows 150 to 449, which leaves out the title and merit rows at
    // the top.
    for (int y = window.height() / 4; y < window.height() * 3 / 4; ++y)
        for (int x = 0; x < window.width(); ++x)
            if (!isBrand(window.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

// A window still being painted shows more than the block.
bool isWoodblock(const QRect& bounds)
{
    // Also turns down an empty box, the result for a window that shows nothing but the brand
    // colour.
    return bounds.width() >= 50 && bounds.width() <= 120 && bounds.height() >= 50 && bounds.height() <= 120;
}

} // namespace

// Each test runs the app in fresh directories from init(), clicks through xdotool and checks the
// count in two places: in the pixels of the window and in the preferences file. Helpers that wait
// return false, 0 or a null point on failure, and the tests check for that before going on.
class TestE2e final : public QObject {
    Q_OBJECT

public:
    explicit TestE2e(QString root)
        : m_root(std::move(root))
    {
    }

private slots:
    void init();
    void cleanup();

    void knocksSurviveARestart();
    void secondStartDefersToTheRunningOne();
    void fastClicksAllCount();

private:
    QProcess* launch();
    WId waitForWindow(QProcess* app);
    QImage grab(WId window);
    QImage meritBand(const QImage& window) const;
    std::optional<qint64> shownCount(const QImage& window, qint64 upTo) const;
    bool waitForCount(WId window, qint64 count);
    QPoint woodblockCentre(WId window);
    void click(QPoint at, int times, int delayMs);
    void quit(QProcess* app);
    qint64 storedCredit() const;
    void save(const QImage& image, const QString& tag) const;
    QByteArray xdotool(const QStringList& args);
    QPoint windowOrigin(WId window);
    QRgb onScreen(QPoint at);

    QString m_root;
    // Optional, so that each test gets a new directory and cleanup() can remove it at once.
    std::optional<QTemporaryDir> m_dir;
    QProcessEnvironment m_env;
    // Owns the started apps until cleanup(). The pointers that launch() hands out stay valid when
    // the vector grows, as only the unique_ptrs move.
    std::vector<std::unique_ptr<QProcess>> m_apps;
};

void TestE2e::init()
{
    m_dir.emplace(m_root + QStringLiteral("/run-XXXXXX"));
    QVERIFY(m_dir->isValid());
    const QString base = m_dir->path();
    for (const char* sub : {"home", "data", "config", "runtime"})
        QVERIFY(QDir().mkpath(base + u'/' + QLatin1String(sub)));
    // A runtime directory has to be accessible to its owner alone; Qt checks this.
    QVERIFY(QFile::setPermissions(base + QStringLiteral("/runtime"),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));

    m_env = QProcessEnvironment::systemEnvironment();
    // What the tester's session sets must not reach the app. A scale factor, for one, would change
    // the size of the text and the woodblock, and both are measured in pixels.
    for (const char* name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "QT_SCALE_FACTOR",
                             "QT_SCREEN_SCALE_FACTORS", "QT_AUTO_SCREEN_SCALE_FACTOR", "XAUTHORITY"})
        m_env.remove(QLatin1String(name));
    m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    m_env.insert(QStringLiteral("DISPLAY"), qEnvironmentVariable("DISPLAY"));
    // With home, data and config all new, the first start in a test finds no stored count and has
    // to show 0.
    m_env.insert(QStringLiteral("HOME"), base + QStringLiteral("/home"));
    m_env.insert(QStringLiteral("XDG_DATA_HOME"), base + QStringLiteral("/data"));
    m_env.insert(QStringLiteral("XDG_CONFIG_HOME"), base + QStringLiteral("/config"));
    m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), base + QStringLiteral("/runtime"));
    m_env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
}

void TestE2e::cleanup()
{
    // A test that failed halfway may leave apps running, so they are ended here and not only by
    // quit().
    for (const auto& app : m_apps) {
        if (app->state() != QProcess::NotRunning) {
            app->kill();
            app->waitForFinished(5000);
        }
    }
    m_apps.clear();
    // Removed only after the apps are gone, so that none still writes into it.
    m_dir.reset();
}

QProcess* TestE2e::launch()
{
    auto app = std::make_unique<QProcess>();
    app->setProcessEnvironment(m_env);
    // No app outlives a crashed test.
    app->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    app->start(QStringLiteral(KLB_APP), {});
    // A failed start only warns. The process is returned all the same, and waitForWindow() gives 0
    // for it because it is not running.
    if (!app->waitForStarted(5000))
        qWarning("cannot start %s: %s", KLB_APP, qPrintable(app->errorString()));
    m_apps.push_back(std::move(app));
    return m_apps.back().get();
}

// Runs with this process's environment, in which main() has set DISPLAY to the private server. It
// blocks for at most 5 s, and a failed call shows only as missing output.
QByteArray TestE2e::xdotool(const QStringList& args)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), args);
    if (!tool.waitForFinished(5000))
        tool.kill();
    return tool.readAllStandardOutput();
}

// Without a window manager a window sits where it asked to be.
QPoint TestE2e::windowOrigin(WId window)
{
    // With --shell the answer has lines such as "X=12", whose value starts at the third character.
    const QByteArray geometry =
        xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"), QString::number(window)});
    QPoint origin;
    for (const QByteArray& line : geometry.split('\n')) {
        if (line.startsWith("X="))
            origin.setX(line.mid(2).toInt());
        else if (line.startsWith("Y="))
            origin.setY(line.mid(2).toInt());
    }
    return origin;
}

// What the screen shows there, whichever window it belongs to.
QRgb TestE2e::onScreen(QPoint at)
{
    // Window 0 stands for the whole screen, so the pixel reflects which window is on top.
    return QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), 1, 1).toImage().pixel(0, 0);
}

// The app's top-level window once it is mapped and painted; 0 if it never is.
WId TestE2e::waitForWindow(QProcess* app)
{
    // --all makes xdotool require both the process id and the name; otherwise a match on one of
    // them would do.
    const QStringList search = {QStringLiteral("search"),          QStringLiteral("--all"),
                                QStringLiteral("--onlyvisible"),   QStringLiteral("--pid"),
                                QString::number(app->processId()), QStringLiteral("--name"),
                                QStringLiteral("^叩灵板$")};
    WId window = 0;
    (void)QTest::qWaitFor(
        [&] {
            // Ends the wait early if the app exits; the return statement below then gives 0.
            if (app->state() != QProcess::Running)
                return true;
            // Splitting empty output yields one empty entry, which converts to 0. Several matches
            // are treated as no window yet.
            const QList<QByteArray> ids = xdotool(search).trimmed().split('\n');
            window = ids.size() == 1 ? ids.front().toULongLong() : 0;
            // Painted: the body shows the woodblock, and only it, on the brand colour.
            return window != 0 && isWoodblock(woodblockBounds(grab(window)));
        },
        10000);
    return app->state() == QProcess::Running ? window : 0;
}

QImage TestE2e::grab(WId window)
{
    // Brought to the format renderMerit() draws in.
    return QGuiApplication::primaryScreen()->grabWindow(window).toImage().convertToFormat(QImage::Format_RGB32);
}

QImage TestE2e::meritBand(const QImage& window) const
{
    return window.copy(0, TopBar::toolbarHeight, window.width(), meritStripHeight);
}

// The count whose rendering the window's merit line matches, if any does.
std::optional<qint64> TestE2e::shownCount(const QImage& window, qint64 upTo) const
{
    const QImage band = meritBand(window);
    // Tries the counts from 0 to upTo, both included, and returns the lowest that matches.
    for (qint64 n = 0; n <= upTo; ++n)
        if (mismatch(band, renderMerit(n, band.size())) <= tolerance)
            return n;
    return std::nullopt;
}

bool TestE2e::waitForCount(WId window, qint64 count)
{
    QImage shown;
    const bool matched = QTest::qWaitFor(
        [&] {
            // Kept outside the lambda, so that the last grab can be saved and examined if the wait
            // fails.
            shown = grab(window);
            const QImage band = meritBand(shown);
            return mismatch(band, renderMerit(count, band.size())) <= tolerance;
        },
        5000);
    if (!matched) {
        save(shown, QStringLiteral("expected-%1").arg(count));
        // Only for the message: it tries each count from 0 to 10 above the expected one, to tell a
        // wrong number from a line that cannot be read.
        const std::optional<qint64> seen = shownCount(shown, count + 10);
        qWarning("window does not show %lld; it shows %s", static_cast<long long>(count),
                 seen ? qPrintable(QString::number(*seen)) : "no count near it");
    }
    return matched;
}

QPoint TestE2e::woodblockCentre(WId window)
{
    const QImage image = grab(window);
    const QRect block = woodblockBounds(image);
    if (!isWoodblock(block)) {
        save(image, QStringLiteral("no-woodblock"));
        // A null point means failure; the callers check isNull() before they click.
        return {};
    }
    // The block is measured within the window, while xdotool takes screen positions: a centre of
    // (100, 300) in a window at (10, 20) is clicked at (110, 320).
    return windowOrigin(window) + block.center();
}

void TestE2e::click(QPoint at, int times, int delayMs)
{
    // One command moves the pointer and does all the clicks, so their spacing does not depend on
    // starting processes. The whole series has to fit in the 5 s xdotool() allows: 40 clicks 50 ms
    // apart take about 2 s.
    xdotool({QStringLiteral("mousemove"), QString::number(at.x()), QString::number(at.y()), QStringLiteral("click"),
             QStringLiteral("--repeat"), QString::number(times), QStringLiteral("--delay"), QString::number(delayMs),
             QStringLiteral("1")});
}

void TestE2e::quit(QProcess* app)
{
    app->terminate();
    QVERIFY2(app->waitForFinished(5000), "the app did not quit on SIGTERM");
    // A crash during shutdown would also finish the process, so the kind of exit is checked as
    // well as the code.
    QCOMPARE(app->exitStatus(), QProcess::NormalExit);
    QCOMPARE(app->exitCode(), 0);
}

// Reads the count from the file under the data directory that init() set. A missing file, broken
// JSON or an absent key gives -1, which cannot be mistaken for a stored 0.
qint64 TestE2e::storedCredit() const
{
    QFile file(m_dir->path() + QStringLiteral("/data/koulingban/koulingban/preferences.json"));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("koulingban.credit")).toInteger(-1);
}

void TestE2e::save(const QImage& image, const QString& tag) const
{
    const QString dir = qEnvironmentVariable("KLB_E2E_SHOTS");
    if (dir.isEmpty() || !QDir().mkpath(dir))
        return;
    // Named after the running test and the tag, for example knocksSurviveARestart-merit.png.
    image.save(QStringLiteral("%1/%2-%3.png").arg(dir, QString::fromLatin1(QTest::currentTestFunction()), tag));
}

void TestE2e::knocksSurviveARestart()
{
    QProcess* first = launch();
    const WId window = waitForWindow(first);
    QVERIFY2(window, "no window appeared");
    QVERIFY(waitForCount(window, 0));
    const QPoint block = woodblockCentre(window);
    QVERIFY(!block.isNull());
    click(block, 3, 300);
    QVERIFY(waitForCount(window, 3));
    quit(first);
    // Read after the app has exited, so the file holds its final state.
    QCOMPARE(storedCredit(), 3);

    // Uses the same m_env and so the same data directory; the 3 it shows can only come from what
    // the first run stored.
    QProcess* second = launch();
    const WId again = waitForWindow(second);
    QVERIFY2(again, "no window appeared after the restart");
    QVERIFY(waitForCount(again, 3));
    const QImage shown = grab(again);
    save(shown, QStringLiteral("window"));
    const QImage band = meritBand(shown);
    save(band, QStringLiteral("merit"));
    QVERIFY(mismatch(band, renderMerit(3, band.size())) <= tolerance);
    // Near misses must not pass, or the comparison proves nothing.
    for (const qint64 wrong : {0, 4, 8, 13, 30, 33}) {
        const QImage rendered = renderMerit(wrong, band.size());
        save(rendered, QStringLiteral("rendered-%1").arg(wrong));
        const int differing = mismatch(band, rendered);
        // A wrong count has to be at least 13 pixels off, more than twice the tolerance of 6. The
        // list holds lookalikes of 3 and numbers that contain it, such as 13, 30 and 33.
        QVERIFY2(differing > 2 * tolerance,
                 qPrintable(QStringLiteral("\"当前功德: %1\" matches with %2 pixels off").arg(wrong).arg(differing)));
    }
    quit(second);
    // A run without a knock must leave the stored count as it was.
    QCOMPARE(storedCredit(), 3);
}

void TestE2e::secondStartDefersToTheRunningOne()
{
    QProcess* first = launch();
    const WId window = waitForWindow(first);
    QVERIFY2(window, "no window appeared");
    const QPoint block = woodblockCentre(window);
    QVERIFY(!block.isNull());
    click(block, 1, 0);
    QVERIFY(waitForCount(window, 1));

    // A window of ours over a corner of it, so that its coming to the front shows.
    QWidget cover;
    QPalette green = cover.palette();
    green.setColor(QPalette::Window, Qt::green);
    cover.setPalette(green);
    cover.setAutoFillBackground(true);
    // Covers columns 20 to 119 and rows 560 to 619 of the app's window, so the point watched is
    // (69, 589) in it. That point has to be plain brand colour in the app, away from the
    // woodblock.
    cover.setGeometry(QRect(windowOrigin(window) + QPoint(20, 560), QSize(100, 60)));
    cover.show();
    const QPoint corner = cover.geometry().center();
    // The cover has to be seen on top first; without that, finding the brand colour there later
    // would prove nothing.
    QTRY_COMPARE(QColor(onScreen(corner)), QColor(Qt::green));

    QProcess* second = launch();
    // Nothing ends this process from here: it has to find the running instance and exit by itself.
    QVERIFY2(second->waitForFinished(5000), "the second start did not exit");
    QCOMPARE(second->exitStatus(), QProcess::NormalExit);
    QCOMPARE(second->exitCode(), 0);
    QVERIFY(QString::fromUtf8(second->readAllStandardOutput()).contains(alreadyRunning));

    QCOMPARE(first->state(), QProcess::Running);
    // The brand colour in place of green shows that the app's window has come in front of the
    // cover.
    QTRY_VERIFY(isBrand(onScreen(corner)));
    QVERIFY(waitForCount(window, 1));
    // The first app is still running and may write a moment after it paints, so the file is
    // polled.
    QTRY_COMPARE(storedCredit(), 1);
    // The block's position from before still holds, as the window has not moved.
    click(block, 1, 0);
    QVERIFY(waitForCount(window, 2));
    // Waits until the 2 is on disk. The kill below gives the app no chance to save on its way out,
    // and the next start has to show this count.
    QTRY_COMPARE(storedCredit(), 2);

    // A crashed owner leaves its lock file behind; the next start takes it over.
    first->kill();
    // The owner has to be really gone before the next start, or that one could still defer to it.
    QVERIFY(first->waitForFinished(5000));
    QProcess* third = launch();
    const WId revived = waitForWindow(third);
    QVERIFY2(revived, "no window after the owner was killed");
    QVERIFY(waitForCount(revived, 2));
    QVERIFY(!QString::fromUtf8(third->readAllStandardOutput()).contains(alreadyRunning));

    // Shows that the third start not only ran but took over the role of the owner: another start
    // now defers to it.
    QProcess* fourth = launch();
    QVERIFY2(fourth->waitForFinished(5000), "a start beside the new owner did not exit");
    QCOMPARE(fourth->exitCode(), 0);
    QVERIFY(QString::fromUtf8(fourth->readAllStandardOutput()).contains(alreadyRunning));
    QCOMPARE(third->state(), QProcess::Running);
    quit(third);
}

void TestE2e::fastClicksAllCount()
{
    QProcess* app = launch();
    const WId window = waitForWindow(app);
    QVERIFY2(window, "no window appeared");
    const QPoint block = woodblockCentre(window);
    QVERIFY(!block.isNull());
    // Pairs this fast arrive as double clicks; each press is a knock.
    click(block, 40, 50);
    // Exactly 40 is expected: a press lost to double-click handling would leave the count lower, a
    // press counted twice would push it higher.
    QVERIFY(waitForCount(window, 40));
    save(grab(window), QStringLiteral("window"));
    quit(app);
    QCOMPARE(storedCredit(), 40);
}

// The order matters: Xvfb has to run and the environment has to name it before QApplication is
// constructed, since that is when Qt connects to the display.
int main(int argc, char* argv[])
{
    for (const char* tool : {"Xvfb", "xdotool"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty()) {
            std::printf("SKIP: %s is not installed\n", tool);
            // By the convention of Automake and Meson, 77 reports a skipped test and not a failed
            // one.
            return 77;
        }
    }
    // Holds the server's log, this process's runtime directory and the directories of the tests.
    // Declared before the server, so it is removed after the server has ended.
    QTemporaryDir root;
    if (!root.isValid())
        return 1;
    XServer server;
    QString error;
    if (!server.start(root.filePath(QStringLiteral("xvfb.log")), &error)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const QString runtime = root.filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Set in this process, so Qt here, xdotool and, through init(), the app all use the private
    // server.
    qputenv("DISPLAY", server.display());
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));

    int result = 0;
    {
        // The block ends the QApplication, and with it the connection to the display, before the
        // server is stopped below.
        QApplication app(argc, argv);
        QApplication::setFont(Fonts::ui(14));
        TestE2e test(root.path());
        result = QTest::qExec(&test, argc, argv);
    }
    server.stop();
    return result;
}

#include "tst_e2e.moc"
