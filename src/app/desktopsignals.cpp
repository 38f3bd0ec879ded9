/*
 * Ties practice state and the window to desktop notifications through one notifier on the session
 * bus. The reminder and the hidden-window notifier both hold that notifier, so it is declared
 * ahead of them and destroyed after them. What the user asks for from a reminder comes back as an
 * application action.
 */
#include "desktopsignals.h"

#include "appactions.h"
#include "buildconfig.h"
#include "eventlooptimer.h"
#include "hiddennotifier.h"
#include "myapp.h"
#include "myhomepage.h"
#include "navigator.h"
#include "practicerecord.h"
#include "settings.h"
#include "trayicon.h"
#include "traynotice.h"

#include <QDBusConnection>

namespace klb {

DesktopSignals::DesktopSignals(Navigator& window, AppActions& actions, Settings& settings, PracticeRecord& record,
                               const PracticeBook& book, const Clock& clock)
    : m_settings(settings)
    , m_notifier(QDBusConnection::sessionBus(), MyApp::title(), QString::fromUtf8(buildconfig::appId),
                 QString::fromUtf8(buildconfig::appId))
    , m_reminder(
          settings, clock, m_notifier,
          [&record, &book, &settings] { return DailyReminder::currentPracticeDone(record, book, settings); },
          EventLoopTimer::factory())
{
    // Looked up once: if another screen is current now, or the home page has no progress line,
    // m_hidden stays null from then on.
    if (auto* home = qobject_cast<MyHomePage*>(window.currentScreen()); home && home->progressLine())
        m_hidden = std::make_unique<HiddenNotifier>(window, *home->progressLine(), settings, m_notifier);
    // The lambda holds actions by reference, so actions must outlive this object.
    connect(&m_reminder, &DailyReminder::knockAsked, this, [&actions] { actions.knock(); });
    connect(&m_reminder, &DailyReminder::openAsked, this, [&actions] { actions.activate({}); });
}

DesktopSignals::~DesktopSignals() = default;

void DesktopSignals::followTray(TrayIcon& tray)
{
    new TrayNotice(tray, m_settings, m_notifier, this);
}

} // namespace klb
