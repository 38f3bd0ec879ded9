#pragma once

#include "dailyreminder.h"
#include "freedesktopnotifier.h"

#include <QObject>

#include <memory>

namespace klb {

class AppActions;
class Clock;
class HiddenNotifier;
class Navigator;
class PracticeBook;
class PracticeRecord;
class Settings;
class TrayIcon;

// What the app says on the desktop outside its window, wired to the notification server: a round and
// the goal while the window is unseen, the daily reminder, and the first close to the tray.
class DesktopSignals final : public QObject {
    Q_OBJECT

public:
    DesktopSignals(Navigator& window, AppActions& actions, Settings& settings, PracticeRecord& record,
                   const PracticeBook& book, const Clock& clock);
    ~DesktopSignals() override;

    DesktopNotifier& notifier() { return m_notifier; }
    // The first close that hides the window in the tray says so, once ever: by a notification, or
    // where no server shows one, by the tray.
    void followTray(TrayIcon& tray);

private:
    Settings& m_settings;
    FreedesktopNotifier m_notifier;
    std::unique_ptr<HiddenNotifier> m_hidden;
    DailyReminder m_reminder;
};

} // namespace klb
