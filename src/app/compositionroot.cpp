#include "compositionroot.h"

#include "accessibility.h"
#include "applicationmetadata.h"
#include "applicationservice.h"
#include "buildconfig.h"
#include "console.h"
#include "desktopurlopener.h"
#include "durablefile.h"
#include "eventlooptimer.h"
#include "fonts.h"
#include "languagesetup.h"
#include "myhomepage.h"
#include "navigator.h"
#include "portalglobalshortcut.h"
#include "preferencefile.h"
#include "soundserverprobe.h"
#include "statusnotifierhost.h"
#include "windowplacement.h"
#include "x11globalshortcut.h"

#include <QApplication>
#include <QDBusConnection>
#include <QShortcut>
#include <QStandardPaths>
#include <QThreadPool>

#include <exception>

#ifdef KOULINGBAN_BENCH
#include <time.h>
#endif

namespace klb {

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

QUrl buildUrl(const char* url)
{
    return QUrl(QString::fromUtf8(url));
}

} // namespace

void CompositionRoot::setUpApplication()
{
    QCoreApplication::setOrganizationName(QStringLiteral("koulingban"));
    QCoreApplication::setApplicationName(QStringLiteral("koulingban"));
    QGuiApplication::setApplicationDisplayName(MyApp::title());
    QGuiApplication::setDesktopFileName(QString::fromUtf8(buildconfig::appId));
    QApplication::setFont(Fonts::ui(14));
    Accessibility::install();
    // Qt splits large fills over its global pool, a thread per core; this app draws a few small
    // images once, and each idle thread only holds its stack and arena.
    QThreadPool::globalInstance()->setMaxThreadCount(2);
    RecordDatabase::setUpLibrary();
}

CompositionRoot::CompositionRoot()
    : m_dataDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
    , m_instance(m_dataDir)
    , m_bus(QString::fromUtf8(buildconfig::appId))
{
    // Before the first window and the first text: the language the settings name, and again at each change.
    LanguageSetup::install(m_settings);
    LanguageSetup::follow(m_settings, *QCoreApplication::instance());
    registerService("application metadata", [this] {
        QCoreApplication::setApplicationVersion(QString::fromUtf8(buildconfig::version));
        m_metadata = std::make_unique<ApplicationMetadata>();
    });
    registerService("user directories", [this] {
        // Said once, here: without it the single instance holds by its local socket alone.
        if (m_dataDir.isEmpty() || !DurableFile::makePrivateDirectory(m_dataDir).isEmpty())
            throw std::runtime_error("no writable data directory at " + m_dataDir.toStdString());
    });
    m_preferences.reopen(PreferenceFile::backend());
    registerService("preference store", [this] { m_preferences.store(); });
    m_store = std::make_unique<PreferenceMeritStore>(m_preferences);
    registerService("URL opener", [this] { m_urls = std::make_unique<DesktopUrlOpener>(); });
    m_autostart =
        std::make_unique<XdgAutostart>(XdgAutostart::defaultDirectory(), QString::fromUtf8(buildconfig::appId),
                                       QCoreApplication::applicationFilePath());
    followAutostart(*m_autostart, m_settings);
}

void CompositionRoot::followAutostart(AutostartEntry& entry, Settings& settings)
{
    const auto apply = [&entry, &settings] {
        const bool on = settings.autostart();
        if (const QString error = entry.set(on); !error.isEmpty())
            Console::line(QStringLiteral("autostart: cannot %1 the login entry: %2")
                              .arg(on ? QStringLiteral("write") : QStringLiteral("remove"), error));
    };
    QObject::connect(&settings, &Settings::autostartChanged, &settings, apply);
    // An entry of an earlier version, without --autostart, is written anew when it would start hidden.
    QObject::connect(&settings, &Settings::startHiddenChanged, &settings, [apply, &settings] {
        if (settings.autostart())
            apply();
    });
    if (settings.autostart() && !entry.isSet())
        apply();
}

CompositionRoot::~CompositionRoot() = default;

bool CompositionRoot::claimInstance(const QString& action)
{
    // The session's copy comes forward on whatever desktop; without a bus the local socket does it.
    if (m_bus.activateRunning(action)) {
        if (action.isEmpty())
            Console::line(QStringLiteral("叩灵板 is already running; showing its window"));
        else
            Console::line(QStringLiteral("叩灵板 is already running; asked it to %1").arg(action));
        return false;
    }
    const bool claimed = m_instance.claim();
    if (!claimed && !action.isEmpty())
        Console::line(QStringLiteral("cannot ask the running copy to %1 without a session bus").arg(action));
    return claimed;
}

void CompositionRoot::perform(const QString& action)
{
    if (!action.isEmpty() && m_actions && !ApplicationService::perform(*m_actions, action, {}))
        Console::line(QStringLiteral("no action named %1").arg(action));
}

void CompositionRoot::showWindow(bool atLogin)
{
    m_audio = std::make_unique<DeferredSound>([this]() -> std::unique_ptr<SoundOutput> {
        // Asked for, and on PipeWire, the native module, which loads no part of libpulse; else the libpulse one.
        // Opt-in while a data thread without real-time priority can still lose a cycle of the chant.
        using MakeNative = SoundOutput* (*)(const char*);
        const bool native = qEnvironmentVariable("KOULINGBAN_PIPEWIRE_NATIVE") == u"1";
        if (const SoundServerProbe::Found server = native ? SoundServerProbe::probe() : SoundServerProbe::Found{};
            server.pipeWire) {
            if (auto make = reinterpret_cast<MakeNative>(m_pipeWireModule.resolve("klb_pipewire_output")))
                return std::unique_ptr<SoundOutput>(make(server.remote.toUtf8().constData()));
        }
        using Make = SoundOutput* (*)();
        if (auto make = reinterpret_cast<Make>(m_soundModule.resolve("klb_sound_output")))
            return std::unique_ptr<SoundOutput>(make());
        return nullptr;
    });
    m_soundFiles = std::make_unique<DeferredSoundFiles>([this]() -> std::unique_ptr<SoundFiles> {
        using Make = SoundFiles* (*)(const QString*);
        const QString dir = m_dataDir + QStringLiteral("/sounds");
        auto make = reinterpret_cast<Make>(m_soundModule.resolve("klb_sound_files"));
        return std::unique_ptr<SoundFiles>(make ? make(&dir) : nullptr);
    });
    m_record = std::make_unique<SqliteRecord>(SqliteRecord::defaultFilePath(), m_clock);
    m_record->keepDailyBackups(PreferenceFile::defaultFilePath());
    m_backups = std::make_unique<RecordBackupShelf>(*m_record, m_preferences);
    m_sync = std::make_unique<SyncWiring>(m_settings, m_clock, m_dataDir, *m_record, *m_store);
    m_practiceKeeper = std::make_unique<PracticeKeeper>(m_book, m_sync->record(), m_settings);
    m_session = std::make_unique<KnockSession>(m_sync->store(), m_sync->record(), m_book, EventLoopTimer::factory());
    m_sync->follow(*m_session);
    m_session->followSound(*m_audio);
    m_keptSittings = std::make_unique<RecordSittings>(*m_record);
    m_sittings = std::make_unique<SittingWiring>(*m_session, *m_record, m_settings, m_clock, EventLoopTimer::factory(),
                                                 m_keptSittings.get());
    m_sittings->sitting().setPracticeOf([this] { return m_book.currentId(); });
    m_undo = std::make_unique<KnockUndo>(*m_session, EventLoopTimer::factory());
    DeferredSound* audio = m_audio.get();
    m_appearance = std::make_unique<AppearanceWiring>(m_settings);
    m_root = std::make_unique<MyApp>(MyApp::Services{
        .sounds = [audio] { return audio->createPlayer(); },
        .session = m_session.get(),
        .book = &m_book,
        .store = m_store.get(),
        .metadata = m_metadata.get(),
        .urls = m_urls.get(),
        .latestVersion =
            [this] {
                // "" is a lookup that failed, as the about screen takes it.
                QFuture<QString> latest = QtFuture::makeReadyFuture(QString());
                using Lookup = void (*)(QFuture<QString>*);
                if (auto lookup = reinterpret_cast<Lookup>(m_updateModule.resolve("klb_latest_version")))
                    lookup(&latest);
                return latest;
            },
        .links = {buildUrl(buildconfig::privacyUrl), buildUrl(buildconfig::productUrl),
                  buildUrl(buildconfig::authorUrl), buildUrl(buildconfig::iconCreditUrl)},
        .record = &m_sync->record(),
        .files = &m_userFiles,
        .settings = &m_settings,
        .backups = m_backups.get(),
        .openMiniWindow =
            [this] {
                if (m_mini)
                    m_mini->open();
            },
        .knockAnywhere = &m_knockAnywhereStatus,
        .scheme = m_appearance->scheme(),
        .soundFiles = m_soundFiles.get(),
        .sitting = &m_sittings->sitting(),
        .endSitting = [this] { m_actions->endSitting(); },
        .timers = EventLoopTimer::factory(),
        .synced = &m_sync->counts(),
        .undo = m_undo.get(),
    });
    m_window = m_root->build();
    m_keptSounds = std::make_unique<KeptSounds>(
        *m_soundFiles, m_settings, [window = m_window.get()](const QString& text) { window->showNotice(text); });
    WindowPlacement::restore(*m_window, m_windowState);
    const bool unseen = atLogin && m_settings.startHidden() && m_settings.trayIcon();
    if (unseen)
        QMetaObject::invokeMethod(
            m_window.get(), [this] { startUnseen(); }, Qt::QueuedConnection);
    else
        followFirstFrame();
    if (!unseen)
        m_window->show();
    Navigator* window = m_window.get();
    m_actions = std::make_unique<WindowActions>(*window, *m_session);
    WindowActions* actions = m_actions.get();
    m_actions->setSittingEnd(m_sittings->ender([actions] { actions->activate({}); }));
    QObject::connect(&m_instance, &SingleInstance::activationRequested, window, [actions] { actions->activate({}); });
    m_bus.publish(*actions);
    m_mini = std::make_unique<MiniWoodblock>(*window, *m_session, m_book, *actions, m_settings);
    m_appearance->follow(*window, *m_mini);
    m_mini->followSitting(m_sittings->sitting());
    m_shortcut = makeGlobalShortcut();
    m_knockAnywhere = std::make_unique<KnockAnywhere>(*m_shortcut, *actions, m_settings, &m_knockAnywhereStatus);
    m_quitSignals = std::make_unique<QuitSignals>();
    auto* quit = new QShortcut(QKeySequence::Quit, window);
    QObject::connect(quit, &QShortcut::activated, window, &QWidget::close);
}

// Wayland has the desktop portal's; X11 a grab of its own, and the portal only where there is no X
// connection at all.
std::unique_ptr<GlobalShortcut> CompositionRoot::makeGlobalShortcut()
{
    if (!QGuiApplication::platformName().startsWith(QLatin1String("wayland")) && X11GlobalShortcut::available())
        return std::make_unique<X11GlobalShortcut>();
    return std::make_unique<PortalGlobalShortcut>(QDBusConnection::sessionBus());
}

// What can wait for the first frame does: the sound output, the record's file, the icon.
void CompositionRoot::followFirstFrame()
{
    Navigator* window = m_window.get();
    auto* home = qobject_cast<MyHomePage*>(window->currentScreen());
    if (!home) {
        m_appearance->applyIcon(*window);
        m_record->start();
        m_keptSounds->check();
        return;
    }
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
    QObject::connect(home, &MyHomePage::firstPainted, m_audio.get(), &DeferredSound::warmUp, Qt::QueuedConnection);
    QObject::connect(home, &MyHomePage::firstPainted, m_record.get(), &SqliteRecord::start, Qt::QueuedConnection);
    QObject::connect(home, &MyHomePage::firstPainted, m_keptSounds.get(), &KeptSounds::check, Qt::QueuedConnection);
    // Drawing the icon in seven sizes takes longer than the whole first frame: it follows it.
    QObject::connect(
        home, &MyHomePage::firstPainted, window, [this, window] { m_appearance->applyIcon(*window); },
        Qt::QueuedConnection);
    // After the window's icon, which it shows too.
    QObject::connect(
        home, &MyHomePage::firstPainted, window, [this] { showTray(); }, Qt::QueuedConnection);
}

void CompositionRoot::startUnseen()
{
    m_window->setWindowIcon(MyApp::icon());
    m_record->start();
    m_audio->warmUp();
    // The tray shows the window where no host takes its icon.
    showTray();
    if (m_settings.miniWindowLastUsed())
        m_mini->open();
}

void CompositionRoot::showTray()
{
    m_tray = std::make_unique<TrayIcon>(*m_window, *m_session, m_book, *m_actions, m_settings);
    m_trayHost = std::make_unique<StatusNotifierHost>(QDBusConnection::sessionBus());
    m_tray->followHost(*m_trayHost);
    MiniWoodblock* mini = m_mini.get();
    m_tray->addMiniWindow([mini] { mini->open(); });
    WindowActions* actions = m_actions.get();
    Settings* settings = &m_settings;
    Sitting* sitting = &m_sittings->sitting();
    m_tray->addEndSitting(
        [actions] { actions->endSitting(); },
        [settings, sitting] { return sitting->running() && (settings->showSitting() || settings->dedication()); });
    // After the first frame: the notification server's name is looked up on the bus.
    m_signals = std::make_unique<DesktopSignals>(*m_window, *m_actions, m_settings, *m_record, m_book, m_clock);
    m_signals->followTray(*m_tray);
}

void CompositionRoot::shutDown()
{
    if (m_window)
        WindowPlacement::save(*m_window, m_windowState);
    if (m_sittings)
        m_sittings->sitting().close();
    if (m_mini)
        m_settings.setMiniWindowLastUsed(m_mini->isVisible());
    // Everything counted, and every setting changed, is on disk before the process ends.
    m_preferences.reopen();
    if (m_sync)
        m_sync->flush();
    m_settingsFile.flush();
}

} // namespace klb
