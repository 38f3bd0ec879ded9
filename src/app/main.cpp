#include "accessibility.h"
#include "applicationmetadata.h"
#include "audioengine.h"
#include "buildconfig.h"
#include "console.h"
#include "desktopurlopener.h"
#include "fonts.h"
#include "myapp.h"
#include "myhomepage.h"
#include "navigator.h"
#include "preferencemeritstore.h"
#include "preferencestore.h"
#include "quitsignals.h"
#include "singleinstance.h"
#include "sqliterecord.h"
#include "upgradeutil.h"
#include "windowplacement.h"

#include <QApplication>
#include <QDir>
#include <QSettings>
#include <QShortcut>
#include <QStandardPaths>

#include <exception>

#ifdef KOULINGBAN_BENCH
#include <time.h>
#endif

using namespace klb;

namespace {

// A service that fails to come up is named on the console; start-up goes on.
template <typename F>
void registerService(const char* name, F&& registration)
{
    try {
        registration();
    } catch (const std::exception& error) {
        Console::line(QStringLiteral("start-up: cannot register %1: %2")
                          .arg(QLatin1String(name), QString::fromLocal8Bit(error.what())));
    }
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("koulingban"));
    QCoreApplication::setApplicationName(QStringLiteral("koulingban"));
    QGuiApplication::setApplicationDisplayName(MyApp::title());
    QGuiApplication::setDesktopFileName(QString::fromUtf8(buildconfig::appId));
    QApplication::setFont(Fonts::ui(14));
    Accessibility::install();

    std::unique_ptr<AppMetadata> metadata;
    std::unique_ptr<UrlOpener> urls;
    const QString dataDir = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    registerService("application metadata", [&] {
        QCoreApplication::setApplicationVersion(QString::fromUtf8(buildconfig::version));
        metadata = std::make_unique<ApplicationMetadata>();
    });
    registerService("user directories", [&] {
        // Said once, here: without it the single instance holds by its local socket alone.
        if (dataDir.isEmpty() || !QDir().mkpath(dataDir))
            throw std::runtime_error("no writable data directory at " + dataDir.toStdString());
    });
    registerService("preference store", [] { PreferenceStore::shared(); });
    PreferenceMeritStore store;
    registerService("URL opener", [&] { urls = std::make_unique<DesktopUrlOpener>(); });

    SingleInstance instance(dataDir);
    if (!instance.claim())
        return 0;

    // Outlives the players of the window and goes before the application.
    AudioEngine audio;
    // Outlives the window; writes what is left when it goes.
    const SystemClock clock;
    SqliteRecord record(SqliteRecord::defaultFilePath(), clock);
    MyApp root({
        .sounds = [&audio] { return audio.createPlayer(); },
        .timers = systemTimers(),
        .store = &store,
        .metadata = metadata.get(),
        .urls = urls.get(),
        .latestVersion = [] { return UpgradeUtil::getLatestVersion(); },
        .links = {QUrl(QString::fromUtf8(buildconfig::privacyUrl)), QUrl(QString::fromUtf8(buildconfig::productUrl)),
                  QUrl(QString::fromUtf8(buildconfig::authorUrl)), QUrl(QString::fromUtf8(buildconfig::iconCreditUrl))},
        .record = &record,
    });
    const std::unique_ptr<Navigator> window = root.build();
    QSettings windowState;
    WindowPlacement::restore(*window, windowState);
    if (auto* home = qobject_cast<MyHomePage*>(window->currentScreen())) {
#ifdef KOULINGBAN_BENCH
        // Benchmark builds: when the first frame has been painted and flushed to the display. Queued
        // ahead of the warm-up, which must not count.
        if (qEnvironmentVariableIsSet("KOULINGBAN_BENCH_FIRST_PAINT"))
            QObject::connect(
                home, &MyHomePage::firstPainted, home,
                [] {
                    timespec now{};
                    ::clock_gettime(CLOCK_MONOTONIC, &now);
                    Console::line(
                        QStringLiteral("bench first-paint %1").arg(qint64(now.tv_sec) * 1000000000 + now.tv_nsec));
                },
                Qt::QueuedConnection);
#endif
        QObject::connect(home, &MyHomePage::firstPainted, &audio, &AudioEngine::warmUp, Qt::QueuedConnection);
        QObject::connect(home, &MyHomePage::firstPainted, &record, &SqliteRecord::start, Qt::QueuedConnection);
        // Drawing the icon in seven sizes takes longer than the whole first frame: it follows it.
        QObject::connect(
            home, &MyHomePage::firstPainted, window.get(), [&window] { window->setWindowIcon(MyApp::icon()); },
            Qt::QueuedConnection);
    } else {
        window->setWindowIcon(MyApp::icon());
        record.start();
    }
    window->show();
    QObject::connect(&instance, &SingleInstance::activationRequested, window.get(), [&window] {
        window->showNormal();
        window->raise();
        window->activateWindow();
    });

    const QuitSignals quitSignals;
    auto* quit = new QShortcut(QKeySequence::Quit, window.get());
    QObject::connect(quit, &QShortcut::activated, window.get(), &QWidget::close);

    const int result = app.exec();
    WindowPlacement::save(*window, windowState);
    // Everything counted is on disk before the process ends.
    PreferenceStore::resetShared();
    return result;
}
