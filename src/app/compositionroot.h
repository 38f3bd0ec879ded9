#pragma once

#include "appearancewiring.h"
#include "applicationbus.h"
#include "deferredsound.h"
#include "deferredsoundfiles.h"
#include "desktopsignals.h"
#include "globalshortcut.h"
#include "inisettingsstore.h"
#include "keptsounds.h"
#include "knockanywhere.h"
#include "knockanywherestatus.h"
#include "knocksession.h"
#include "knockundo.h"
#include "miniwoodblock.h"
#include "myapp.h"
#include "platformmodule.h"
#include "pooleduserfiles.h"
#include "practicebook.h"
#include "practicekeeper.h"
#include "preferencemeritstore.h"
#include "preferenceslot.h"
#include "quitsignals.h"
#include "recordbackupshelf.h"
#include "recordsittings.h"
#include "settings.h"
#include "singleinstance.h"
#include "sittingwiring.h"
#include "sqliterecord.h"
#include "syncwiring.h"
#include "systemclock.h"
#include "trayhost.h"
#include "trayicon.h"
#include "windowactions.h"
#include "xdgautostart.h"

#include <QSettings>

#include <memory>

namespace klb {

class Navigator;

// The one place that builds the implementations of every port and hands them
// to the screens. Members go in the reverse order of their declaration: the
// window before the players' engine and the record it uses.
class CompositionRoot final {
public:
    // The application's names, font and accessibility, before anything reads them.
    static void setUpApplication();

    // Registers the platform services; one that fails is named on the console
    // and start-up goes on.
    CompositionRoot();
    ~CompositionRoot();
    CompositionRoot(const CompositionRoot&) = delete;
    CompositionRoot& operator=(const CompositionRoot&) = delete;

    // False when another copy runs: it has been asked to come forward, or to perform action
    // where one is named.
    bool claimInstance(const QString& action = {});
    // Builds the window on the initial route and shows it; started at login with 启动时隐藏到托盘 set,
    // only the tray icon or 小木板 shows (the window too where no tray host takes the icon).
    void showWindow(bool atLogin = false);
    // One of the desktop entry's actions, asked for on this copy's command line.
    void perform(const QString& action);
    // After the event loop: where the window was, and everything counted, on disk.
    void shutDown();

    // The login entry follows the setting: written when turned on, removed when turned off. One
    // turned on in the file while the app was not running is written now; one that is there with
    // the setting off is left alone: it may be the user's own.
    static void followAutostart(AutostartEntry& entry, Settings& settings);

private:
    void followFirstFrame();
    // What the first frame would start, with no frame to wait for.
    void startUnseen();
    void showTray();
    // The way this session offers a global shortcut.
    static std::unique_ptr<GlobalShortcut> makeGlobalShortcut();

    const QString m_dataDir;
    std::unique_ptr<AppMetadata> m_metadata;
    std::unique_ptr<UrlOpener> m_urls;
    // The process's one preference store; outlives everything that keeps entries there.
    PreferenceSlot m_preferences;
    std::unique_ptr<PreferenceMeritStore> m_store;
    IniSettingsStore m_settingsFile;
    Settings m_settings{m_settingsFile};
    SingleInstance m_instance;
    PlatformModule m_updateModule{QStringLiteral("koulingban-update")};
    PlatformModule m_soundModule{QStringLiteral("koulingban-sound")};
    PlatformModule m_pipeWireModule{QStringLiteral("koulingban-sound-pw")};
    std::unique_ptr<AutostartEntry> m_autostart;
    // Outlives the players of the window.
    std::unique_ptr<DeferredSound> m_audio;
    // The user's own sounds, from the same module; outlive the settings screen that picks them.
    std::unique_ptr<DeferredSoundFiles> m_soundFiles;
    std::unique_ptr<KeptSounds> m_keptSounds;
    const SystemClock m_clock;
    // Outlives the window; writes what is left when it goes.
    std::unique_ptr<SqliteRecord> m_record;
    std::unique_ptr<RecordBackupShelf> m_backups;
    // Between the record and merit and what the views read; outlives the session.
    std::unique_ptr<SyncWiring> m_sync;
    // Outlives the window: an export or import still under way answers into it.
    PooledUserFiles m_userFiles;
    // What every view shows and changes; outlives them all.
    PracticeBook m_book;
    std::unique_ptr<PracticeKeeper> m_practiceKeeper;
    std::unique_ptr<KnockSession> m_session;
    // The last sittings, in the record; outlives the sitting, whose last end it hands the record.
    std::unique_ptr<RecordSittings> m_keptSittings;
    // The sitting and auto-knock's rules over the session; outlive the views of them.
    std::unique_ptr<SittingWiring> m_sittings;
    std::unique_ptr<KnockUndo> m_undo;
    // Outlives the settings screen that shows it and the knock from anywhere that sets it.
    KnockAnywhereStatus m_knockAnywhereStatus;
    // Outlives the window, which draws from its scheme.
    std::unique_ptr<AppearanceWiring> m_appearance;
    std::unique_ptr<MyApp> m_root;
    std::unique_ptr<Navigator> m_window;
    // The desktop's requests, over the window; the bus goes first.
    std::unique_ptr<WindowActions> m_actions;
    std::unique_ptr<MiniWoodblock> m_mini;
    std::unique_ptr<TrayHost> m_trayHost;
    std::unique_ptr<TrayIcon> m_tray;
    std::unique_ptr<DesktopSignals> m_signals;
    std::unique_ptr<GlobalShortcut> m_shortcut;
    std::unique_ptr<KnockAnywhere> m_knockAnywhere;
    ApplicationBus m_bus;
    QSettings m_windowState;
    std::unique_ptr<QuitSignals> m_quitSignals;
};

} // namespace klb
