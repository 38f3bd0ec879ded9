/*
 * Answers the tray icon's closedToTray signal with one notification, falling back to the tray's
 * own message when the notifier reports it was not shown.
 */
#include "traynotice.h"

#include "desktopnotifier.h"
#include "futurewatch.h"
#include "messages.h"
#include "settings.h"
#include "trayicon.h"

namespace klb {

TrayNotice::TrayNotice(TrayIcon& tray, Settings& settings, DesktopNotifier& notifier, QObject* parent)
    : QObject(parent)
    , m_tray(tray)
    , m_settings(settings)
    , m_notifier(notifier)
{
    connect(&tray, &TrayIcon::closedToTray, this, &TrayNotice::closedToTray);
}

void TrayNotice::closedToTray()
{
    if (m_settings.trayNoticeGiven())
        return;
    // Recorded before the notifier answers, so a second close in the meantime stays silent, and a
    // failed notification is not retried.
    m_settings.setTrayNoticeGiven(true);
    const QString text = Messages::text(Message::stillInTray);
    // This object goes with the tray, so an answer after it finds nobody.
    FutureWatch::then(this, m_notifier.show(key, text, QString()), [this, text](bool shown) {
        if (!shown)
            m_tray.say(text);
    });
}

} // namespace klb
