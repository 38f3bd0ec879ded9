/*
 * Runs end-to-end tests of the app against an Xvfb server of their own and judges the app by its
 * pixels. exec() starts the server, points this process at it and runs the test object there. The
 * test calls prepare() for a home and environment under its own base directory, and only then
 * launch(), which hands that environment to the app. Clicks and window searches go through
 * xdotool. Counts are read by drawing the expected text in this process and comparing it with a
 * grab, so both must use the same font, colours and layout.
 */
#include "e2edesktop.h"

#include "facecolours.h"
#include "fonts.h"
#include "topbar.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace klb {

namespace {

// grabMerit() and meritBand() share this height, so a strip taken either way can be compared with
// the same rendering.
constexpr int meritStripHeight = 20; // below the title row, as the knock screen lays it out

// The woodblock is the only thing drawn in the middle half of the window; anything bigger or smaller is a
// window not yet fully painted.
QRect woodblockBounds(const QImage& window)
{
    // Starts null, and uniting a null rectangle with a pixel gives that pixel, so it grows into
    // the bounding box of what is not brand coloured.
    QRect box;
    for (int y = window.height() / 4; y < window.height() * 3 / 4; ++y)
        for (int x = 0; x < window.width(); ++x)
            if (!E2eDesktop::isBrand(window.pixel(x, y)))
                box |= QRect(x, y, 1, 1);
    // An unpainted window 400 wide gives a box 400 wide and so an empty result; a box of 80 by 90
    // is taken as the block.
    const bool whole = box.width() >= 50 && box.width() <= 120 && box.height() >= 50 && box.height() <= 120;
    return whole ? box : QRect();
}

} // namespace

E2eDesktop::~E2eDesktop()
{
    // Apps go before the display they draw on. Both calls do nothing when exec() has already made
    // them.
    killAll();
    stopServer();
}

int E2eDesktop::exec(int argc, char* argv[], const QStringList& tools, const TestFactory& makeTest, QSize screen)
{
    // Only the caller's list is checked: Xvfb and xdotool must be in it for their absence to count
    // as a skip. Status 77 is the usual "skipped" code of test harnesses.
    if (const QString missing = missingTool(tools); !missing.isEmpty()) {
        std::printf("SKIP: %s is not installed\n", qPrintable(missing));
        return 77;
    }
    // Declared before desktop and so destroyed after it: the server's log and the test's
    // directories outlive the processes using them.
    QTemporaryDir root;
    if (!root.isValid())
        return 1;
    E2eDesktop desktop;
    QString error;
    if (!desktop.startServer(root.filePath(QStringLiteral("xvfb.log")), &error, screen)) {
        std::fprintf(stderr, "%s\n", qPrintable(error));
        return 1;
    }
    const QString runtime = root.filePath(QStringLiteral("runtime"));
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Set before QApplication is constructed, since Qt picks its platform and display there.
    qputenv("DISPLAY", desktop.display());
    qputenv("QT_QPA_PLATFORM", "xcb");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));

    // The inner block destroys the test and then the QApplication, closing its X connection while
    // the server still runs.
    int result = 0;
    {
        QApplication app(argc, argv);
        QApplication::setFont(Fonts::ui(14));
        const std::unique_ptr<QObject> test = makeTest(desktop, root.path());
        result = QTest::qExec(test.get(), argc, argv);
        // Pointers from launch() are dead from here on, and the test's destructor runs after this.
        desktop.killAll();
    }
    desktop.stopServer();
    return result;
}

QString E2eDesktop::missingTool(const QStringList& tools)
{
    for (const QString& tool : tools) {
        if (QStandardPaths::findExecutable(tool).isEmpty())
            return tool;
    }
    return {};
}

bool E2eDesktop::startServer(const QString& logPath, QString* error, QSize screen)
{
    int fds[2];
    // Close-on-exec keeps these two ends out of Xvfb, which gets just the duplicate made below. If
    // it dies, no write end stays open and the read loop sees end of file instead of waiting out
    // its timeout.
    if (::pipe2(fds, O_CLOEXEC) != 0) {
        *error = QStringLiteral("pipe: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    const QByteArray log = QFile::encodeName(logPath);
    const QByteArray geometry = QByteArray::number(screen.width()) + 'x' + QByteArray::number(screen.height()) + "x24";
    // Taken before the fork. If the parent dies before the child's prctl(), no death signal will
    // come; the child notices its changed parent and exits.
    const pid_t parent = ::getpid();
    m_server = ::fork();
    if (m_server == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(127);
        const int displayFd = ::dup(fds[1]); // without close-on-exec
        const int out = ::open(log.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        ::dup2(out, STDOUT_FILENO);
        ::dup2(out, STDERR_FILENO);
        const QByteArray fd = QByteArray::number(displayFd);
        // -ac: apps run as another user must reach it too; it listens on no network.
        ::execlp("Xvfb", "Xvfb", "-displayfd", fd.constData(), "-screen", "0", geometry.constData(), "-nolisten", "tcp",
                 "-noreset", "-ac", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[1]);
    if (m_server < 0) {
        ::close(fds[0]);
        *error = QStringLiteral("fork: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return false;
    }
    // Xvfb writes its display number once it accepts connections.
    QByteArray number;
    pollfd reader{fds[0], POLLIN, 0};
    // The number may arrive in pieces, so reading goes on to the newline: "9" then "9\n" gives 99.
    // The 10 seconds apply to each wait, not to the whole start.
    while (!number.endsWith('\n') && ::poll(&reader, 1, 10000) > 0) {
        char buffer[16];
        const ssize_t got = ::read(fds[0], buffer, sizeof buffer);
        if (got <= 0)
            break;
        number.append(buffer, got);
    }
    ::close(fds[0]);
    // A timeout, an early exit and a failed exec all end here with no number. The log, holding
    // Xvfb's own output, becomes the error text.
    bool ok = false;
    m_display = number.trimmed().toInt(&ok);
    if (!ok) {
        stopServer();
        QFile logFile(logPath);
        (void)logFile.open(QIODevice::ReadOnly);
        *error = QStringLiteral("Xvfb did not start: %1").arg(QString::fromLocal8Bit(logFile.readAll()));
        return false;
    }
    return true;
}

void E2eDesktop::stopServer()
{
    // Must stay ahead of the kill: after a failed fork or an earlier stop m_server is -1, and
    // kill(-1) signals every process the user may signal.
    if (m_server <= 0)
        return;
    ::kill(m_server, SIGTERM);
    bool reaped = false;
    for (int i = 0; i < 300 && !reaped; ++i) {
        // waitpid() gives 0 while the server still runs; its pid or an error ends the wait. 300
        // rounds of 10 ms allow about 3 seconds before SIGKILL.
        reaped = ::waitpid(m_server, nullptr, WNOHANG) != 0;
        if (!reaped)
            ::usleep(10000);
    }
    if (!reaped) {
        ::kill(m_server, SIGKILL);
        ::waitpid(m_server, nullptr, 0);
    }
    m_server = -1;
}

// Call it after startServer(), as the display number is copied into the environment here, and
// before launch() or the path getters, which build on m_base.
bool E2eDesktop::prepare(const QString& base)
{
    m_base = base;
    m_rendered.clear();
    for (const char* sub : {"home", "data", "config", "runtime"}) {
        if (!QDir().mkpath(base + u'/' + QLatin1String(sub)))
            return false;
    }
    if (!QFile::setPermissions(base + QStringLiteral("/runtime"),
                               QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner))
        return false;

    // A sound client that finds no server must not start one that outlives the test.
    QDir().mkpath(base + QStringLiteral("/config/pulse"));
    // libpulse looks for this file under XDG_CONFIG_HOME, which is set to the same config
    // directory below.
    QFile clientConf(base + QStringLiteral("/config/pulse/client.conf"));
    if (!clientConf.open(QIODevice::WriteOnly) || clientConf.write("autospawn = no\n") < 0)
        return false;
    clientConf.close();

    // Starts from this process's environment, then drops what would tie the app to the surrounding
    // desktop: its Wayland display, session bus and sound server, and scale factors that would
    // change the pixel sizes compared here.
    m_env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS", "QT_SCALE_FACTOR",
                             "QT_SCREEN_SCALE_FACTORS", "QT_AUTO_SCREEN_SCALE_FACTOR", "XAUTHORITY", "PULSE_SERVER"})
        m_env.remove(QLatin1String(name));
    m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    m_env.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(display()));
    m_env.insert(QStringLiteral("HOME"), base + QStringLiteral("/home"));
    m_env.insert(QStringLiteral("XDG_DATA_HOME"), base + QStringLiteral("/data"));
    m_env.insert(QStringLiteral("XDG_CONFIG_HOME"), base + QStringLiteral("/config"));
    m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), base + QStringLiteral("/runtime"));
    m_env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    return true;
}

QString E2eDesktop::dataDir() const
{
    return m_base + QStringLiteral("/data/koulingban/koulingban");
}

QString E2eDesktop::preferenceFile() const
{
    return dataDir() + QStringLiteral("/preferences.json");
}

QString E2eDesktop::settingsFile() const
{
    return m_base + QStringLiteral("/config/koulingban/koulingban.conf");
}

bool E2eDesktop::writeSettings(const QByteArray& text) const
{
    QFile file(settingsFile());
    return QDir().mkpath(QFileInfo(file).path()) && file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// Gives -1 when the file is missing, is not valid JSON (half written, for instance), or has no
// whole number under the key.
qint64 E2eDesktop::storedCredit() const
{
    QFile file(preferenceFile());
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    return QJsonDocument::fromJson(file.readAll()).object().value(QStringLiteral("koulingban.credit")).toInteger(-1);
}

// The desktop keeps ownership; the pointer lasts until killAll(). A program that fails to start is
// still returned, not running, and waitForWindow() then gives 0 without waiting.
QProcess* E2eDesktop::launch(const QString& program, const QStringList& args)
{
    auto app = std::make_unique<QProcess>();
    app->setProcessEnvironment(m_env);
    // Runs in the child before exec, so the app is killed even if the test process crashes and
    // never reaches killAll().
    app->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    app->start(program.isEmpty() ? QStringLiteral(KLB_APP) : program, args);
    if (!app->waitForStarted(5000))
        qWarning("cannot start %s: %s", qPrintable(app->program()), qPrintable(app->errorString()));
    m_apps.push_back(std::move(app));
    return m_apps.back().get();
}

void E2eDesktop::killAll()
{
    for (const auto& app : m_apps) {
        if (app->state() != QProcess::NotRunning) {
            // SIGKILL, so the app gets no chance to save on its way out: what is on disk
            // afterwards was written before.
            app->kill();
            app->waitForFinished(5000);
        }
    }
    m_apps.clear();
}

WId E2eDesktop::waitForWindow(QProcess* app)
{
    // With --all a window must match both the process id and the name; otherwise xdotool accepts
    // either.
    const QStringList search = {QStringLiteral("search"),          QStringLiteral("--all"),
                                QStringLiteral("--onlyvisible"),   QStringLiteral("--pid"),
                                QString::number(app->processId()), QStringLiteral("--name"),
                                QStringLiteral("^叩灵板$")};
    WId window = 0;
    (void)QTest::qWaitFor(
        [&] {
            // Returning true merely ends the wait early for an app that has exited; the last line
            // turns that into 0.
            if (app->state() != QProcess::Running)
                return true;
            const QList<QByteArray> ids = xdotool(search).trimmed().split('\n');
            // Exactly one match counts. No match leaves a single empty entry, which converts to 0;
            // two matches are ambiguous and also give 0.
            window = ids.size() == 1 ? ids.front().toULongLong() : 0;
            // Painted: the body shows the woodblock on the brand colour.
            return window != 0 && !woodblockBounds(grab(window)).isEmpty();
        },
        10000);
    return app->state() == QProcess::Running ? window : 0;
}

QImage E2eDesktop::grab(WId window) const
{
    return QGuiApplication::primaryScreen()->grabWindow(window).toImage().convertToFormat(QImage::Format_RGB32);
}

// Grabs just the strip, below pixels under the title row, rather than the whole window on each
// poll. The width of -1 reaches to the window's right edge.
QImage E2eDesktop::grabMerit(WId window, int below) const
{
    return QGuiApplication::primaryScreen()
        ->grabWindow(window, 0, TopBar::toolbarHeight + below, -1, meritStripHeight)
        .toImage()
        .convertToFormat(QImage::Format_RGB32);
}

QImage E2eDesktop::meritBand(const QImage& window)
{
    return window.copy(0, TopBar::toolbarHeight, window.width(), meritStripHeight);
}

// Antialiasing may shade an edge differently; another glyph changes whole strokes.
int E2eDesktop::mismatch(const QImage& a, const QImage& b)
{
    // A third of the grey distance between ink and face. With greys of 20 and 200 it would be 60:
    // a pixel off by 60 passes, one off by 61 counts.
    static const int delta = qAbs(qGray(FaceColours::light().ink) - qGray(FaceColours::light().face)) / 3;
    // Different sizes count as wholly different, which also keeps the loop from reading outside b.
    if (a.size() != b.size())
        return a.width() * a.height();
    int count = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            count += qAbs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > delta;
    return count;
}

// Draws the strip the app should show for count. Text, font and margins have to follow the app's
// own label, or the right count stops matching. Needs the QApplication.
QImage E2eDesktop::renderMerit(qint64 count, QSize size)
{
    // The cache is keyed by count alone, so it holds for one size and is emptied when the size
    // changes.
    if (size != m_renderedSize) {
        m_rendered.clear();
        m_renderedSize = size;
    }
    if (const auto known = m_rendered.constFind(count); known != m_rendered.cend())
        return *known;
    QLabel label(QStringLiteral("当前功德: ") + QString::number(count));
    label.setTextFormat(Qt::PlainText);
    label.setFont(Fonts::ui(16, QFont::Bold));
    label.setContentsMargins(16, 0, 16, 0);
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, QColor(FaceColours::light().ink));
    label.setPalette(palette);
    label.resize(size);
    QImage image(size, QImage::Format_RGB32);
    image.fill(QColor(FaceColours::light().face));
    // Leaving out DrawWindowBackground keeps the label from painting its own background over the
    // face colour filled in above.
    label.render(&image, {}, {}, QWidget::DrawChildren);
    m_rendered.insert(count, image);
    return image;
}

bool E2eDesktop::shows(const QImage& band, qint64 count)
{
    return mismatch(band, renderMerit(count, band.size())) <= Tolerance;
}

// Tries from and to as well as what lies between, and returns the lowest match; an empty range
// gives nullopt.
std::optional<qint64> E2eDesktop::shownCount(const QImage& band, qint64 from, qint64 to)
{
    for (qint64 n = from; n <= to; ++n) {
        if (shows(band, n))
            return n;
    }
    return std::nullopt;
}

bool E2eDesktop::waitForCount(WId window, qint64 count, int timeoutMs, int below)
{
    // Kept outside the lambda so that, on failure, the search for the count really shown uses the
    // last strip compared.
    QImage band;
    const bool matched = QTest::qWaitFor(
        [&] {
            band = grabMerit(window, below);
            return shows(band, count);
        },
        timeoutMs);
    if (!matched) {
        save(grab(window), QStringLiteral("expected-%1").arg(count));
        // Looks ten either way but not below zero: for 3 it tries 0 to 13.
        const std::optional<qint64> seen = shownCount(band, std::max<qint64>(0, count - 10), count + 10);
        qWarning("window does not show %lld; it shows %s", static_cast<long long>(count),
                 seen ? qPrintable(QString::number(*seen)) : "no count near it");
    }
    return matched;
}

bool E2eDesktop::isBrand(QRgb pixel)
{
    // Each channel may be off by up to 11: a face value of 200 accepts 189 to 211.
    const QRgb brand = FaceColours::light().face;
    return qAbs(qRed(pixel) - qRed(brand)) < 12 && qAbs(qGreen(pixel) - qGreen(brand)) < 12 &&
           qAbs(qBlue(pixel) - qBlue(brand)) < 12;
}

QRect E2eDesktop::woodblockIn(const QImage& window)
{
    return woodblockBounds(window);
}

QPoint E2eDesktop::woodblockCentre(WId window)
{
    const QImage image = grab(window);
    const QRect block = woodblockBounds(image);
    if (block.isEmpty()) {
        save(image, QStringLiteral("no-woodblock"));
        return {};
    }
    // The block is found in window coordinates while xdotool moves in screen ones: an origin of
    // (40, 0) and a centre of (200, 300) give (240, 300).
    return windowOrigin(window) + block.center();
}

// Without a window manager a window sits where it asked to be.
QPoint E2eDesktop::windowOrigin(WId window)
{
    // --shell prints one KEY=value per line, such as X=40. If the call yields nothing, the origin
    // stays (0, 0).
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

QRgb E2eDesktop::onScreen(QPoint at) const
{
    // Window 0 means the whole screen, so the point is in screen coordinates.
    return QGuiApplication::primaryScreen()->grabWindow(0, at.x(), at.y(), 1, 1).toImage().pixel(0, 0);
}

QByteArray E2eDesktop::xdotool(const QStringList& args)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), args);
    // Blocks for at most 5 seconds, so click() must fit in that: 100 clicks 60 ms apart would be
    // cut off. Use startClicking() for longer runs. Failure shows only as missing output.
    if (!tool.waitForFinished(5000))
        tool.kill();
    return tool.readAllStandardOutput();
}

namespace {
QStringList clickArgs(QPoint at, int times, int delayMs)
{
    return {QStringLiteral("mousemove"), QString::number(at.x()),    QString::number(at.y()),
            QStringLiteral("click"),     QStringLiteral("--repeat"), QString::number(times),
            QStringLiteral("--delay"),   QString::number(delayMs),   QStringLiteral("1")};
}
} // namespace

void E2eDesktop::click(QPoint at, int times, int delayMs)
{
    xdotool(clickArgs(at, times, delayMs));
}

// Returns while the clicks are still going on, so the test can act in between. The caller must
// keep the process: destroying a running QProcess kills it and ends the clicking.
std::unique_ptr<QProcess> E2eDesktop::startClicking(QPoint at, int times, int delayMs)
{
    auto tool = std::make_unique<QProcess>();
    tool->start(QStringLiteral("xdotool"), clickArgs(at, times, delayMs));
    tool->waitForStarted(5000);
    return tool;
}

void E2eDesktop::save(const QImage& image, const QString& tag) const
{
    // Pictures are kept only when this variable names a directory. The same tag used twice in one
    // test function overwrites the earlier picture.
    const QString dir = qEnvironmentVariable("KLB_E2E_SHOTS");
    if (dir.isEmpty() || !QDir().mkpath(dir))
        return;
    image.save(QStringLiteral("%1/%2-%3.png").arg(dir, QString::fromLatin1(QTest::currentTestFunction()), tag));
}

} // namespace klb
