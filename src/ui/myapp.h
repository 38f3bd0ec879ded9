#pragma once

#include "aboutpage.h"
#include "colorscheme.h"
#include "periodictimer.h"
#include "soundplayer.h"

#include <QIcon>

#include <memory>

namespace klb {

class AppMetadata;
class BackupShelf;
class CurrentScheme;
class KnockSession;
class KnockAnywhereStatus;
class MeritStore;
class Navigator;
class PracticeBook;
class PracticeRecord;
class Settings;
class SoundFiles;
class Sitting;
class SyncedCounts;
class UrlOpener;
class UserFiles;

// The application root: its title, theme and routes.
class KnockUndo;

class MyApp final {
public:
    static constexpr QRgb seedColour = 0xFF842029;

    struct Services {
        SoundPlayerFactory sounds;
        KnockSession* session = nullptr;
        PracticeBook* book = nullptr;
        MeritStore* store = nullptr;
        AppMetadata* metadata = nullptr;
        UrlOpener* urls = nullptr;
        AboutPage::VersionLookup latestVersion;
        AboutPage::Links links;
        PracticeRecord* record = nullptr;
        UserFiles* files = nullptr;
        Settings* settings = nullptr;
        BackupShelf* backups = nullptr;
        // Where set, the knock screen's menu offers 小木板, the small woodblock.
        std::function<void()> openMiniWindow;
        // What became of the knock from anywhere's combination, for 设置.
        const KnockAnywhereStatus* knockAnywhere = nullptr;
        // Where set, the window follows it (外观); else it stays light.
        CurrentScheme* scheme = nullptr;
        // Where set, 设置 offers the user's own sounds.
        SoundFiles* soundFiles = nullptr;
        // Where set, the knock screen shows the sitting; endSitting is 结束本次, timers tick its clock.
        Sitting* sitting = nullptr;
        std::function<void()> endSitting{};
        PeriodicTimerFactory timers{};
        // Where set, 设置 shows 同步.
        SyncedCounts* synced = nullptr;
        // Where set, Ctrl+Z and the notice after a reset undo through it.
        KnockUndo* undo = nullptr;
    };

    explicit MyApp(Services services);

    static QString title();
    static ColorScheme theme();
    // The icon's tile in the scheme's face: the brand's red, or the dark scheme's.
    static QIcon icon(const ColorScheme* scheme = nullptr);

    // The window's content, showing the initial route.
    std::unique_ptr<Navigator> build() const;

private:
    Services m_services;
};

} // namespace klb
