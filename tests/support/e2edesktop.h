#pragma once

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QPoint>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWindow>

#include <functional>
#include <memory>
#include <optional>
#include <sys/types.h>
#include <vector>

namespace klb {

// The real binary on a private X server: starts Xvfb (before the QApplication, so that this process
// can be a client of it), launches the app with home, data, config and runtime directories of its
// own, clicks with xdotool and reads the merit line off the app's window by comparing it with its own
// rendering of the expected text.
//
// Set KLB_E2E_SHOTS to a directory to keep the grabs that did not match as PNG files.
class E2eDesktop final {
public:
    // The app's own rendering matches with none off; the nearest wrong count ("8" for "3") is some 25
    // off.
    static constexpr int Tolerance = 6;

    using TestFactory = std::function<std::unique_ptr<QObject>(E2eDesktop& desktop, const QString& root)>;
    // A test main: exits 77 when one of the tools is missing; otherwise starts the X server, the
    // QApplication on it, and runs the test made with a scratch directory that is removed afterwards.
    static int exec(int argc, char* argv[], const QStringList& tools, const TestFactory& makeTest,
                    QSize screen = {640, 800});

    E2eDesktop() = default;
    ~E2eDesktop();
    Q_DISABLE_COPY_MOVE(E2eDesktop)

    // The first of the tools that is not installed, or an empty string.
    static QString missingTool(const QStringList& tools);

    // Dies with this process even when the test crashes. Any local user may connect.
    bool startServer(const QString& logPath, QString* error, QSize screen = {640, 800});
    void stopServer();
    QByteArray display() const { return ':' + QByteArray::number(m_display); }

    // Fresh directories under base and an environment naming them, for the next launches.
    bool prepare(const QString& base);
    QString base() const { return m_base; }
    QProcessEnvironment& environment() { return m_env; }
    // Where the app keeps its files.
    QString dataDir() const;
    QString preferenceFile() const;
    // koulingban.conf, as the next launch reads it.
    QString settingsFile() const;
    bool writeSettings(const QByteArray& text) const;
    // The credit in the preference file; -1 when there is none or it does not parse.
    qint64 storedCredit() const;

    // Starts program (the app unless named) with the prepared environment. No app outlives the test.
    QProcess* launch(const QString& program = {}, const QStringList& args = {});
    // Kills whatever launch() started that still runs.
    void killAll();

    // The app's top-level window once it is mapped and painted; 0 if it never is.
    WId waitForWindow(QProcess* app);
    QImage grab(WId window) const;
    // The merit line alone, straight off the screen.
    // below: how far the merit line is pushed down (the practice switcher's 24 px with two practices or more).
    QImage grabMerit(WId window, int below = 0) const;
    static QImage meritBand(const QImage& window);
    // Pixels that differ by more than a third of the text's contrast with the background.
    static int mismatch(const QImage& a, const QImage& b);
    QImage renderMerit(qint64 count, QSize size);
    bool shows(const QImage& band, qint64 count);
    // The count among from..to whose rendering the band matches, if any does.
    std::optional<qint64> shownCount(const QImage& band, qint64 from, qint64 to);
    bool waitForCount(WId window, qint64 count, int timeoutMs = 5000, int below = 0);

    static bool isBrand(QRgb pixel);
    // The woodblock alone in the middle of a painted window; empty while it is not.
    static QRect woodblockIn(const QImage& window);
    QPoint woodblockCentre(WId window);
    QPoint windowOrigin(WId window);
    // What the screen shows there, whichever window it belongs to.
    QRgb onScreen(QPoint at) const;

    QByteArray xdotool(const QStringList& args);
    void click(QPoint at, int times, int delayMs);
    // Starts clicking there without waiting; the caller ends it.
    std::unique_ptr<QProcess> startClicking(QPoint at, int times, int delayMs);

    void save(const QImage& image, const QString& tag) const;

private:
    pid_t m_server = -1;
    int m_display = -1;
    QString m_base;
    QProcessEnvironment m_env;
    std::vector<std::unique_ptr<QProcess>> m_apps;
    QHash<qint64, QImage> m_rendered;
    QSize m_renderedSize;
};

} // namespace klb
