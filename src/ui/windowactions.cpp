#include "windowactions.h"

#include "knocksession.h"
#include "navigator.h"
#include "practicebook.h"
#include "statspage.h"

#include <QCoreApplication>

namespace klb {

WindowActions::WindowActions(Navigator& window, KnockSession& session)
    : m_window(window)
    , m_session(session)
{
}

void WindowActions::activate(const QString& activationToken)
{
    // Qt 6.4's Wayland shell hands the token of this variable to the compositor with the request.
    if (!activationToken.isEmpty())
        qputenv("XDG_ACTIVATION_TOKEN", activationToken.toUtf8());
    // Out of the taskbar if minimized, but never out of maximized or full screen.
    m_window.setWindowState(m_window.windowState() & ~Qt::WindowMinimized);
    m_window.show();
    m_window.raise();
    m_window.activateWindow();
}

void WindowActions::knock()
{
    m_session.knock();
}

bool WindowActions::knockPractice(const QString& nameOrId)
{
    const Practice* practice = m_session.book().findByNameOrId(nameOrId);
    return practice && m_session.knockPractice(practice->id);
}

bool WindowActions::switchPractice(const QString& nameOrId)
{
    const Practice* practice = m_session.book().findByNameOrId(nameOrId);
    return practice && m_session.book().setCurrent(practice->id);
}

void WindowActions::toggleAutoKnock()
{
    m_session.toggleAutoKnock();
}

void WindowActions::endSitting()
{
    if (m_endSitting)
        m_endSitting();
}

void WindowActions::openStats()
{
    activate({});
    // Asked twice, it is still one screen to go back from.
    if (!qobject_cast<StatsPage*>(m_window.currentScreen()))
        m_window.pushNamed(QStringLiteral("/stats_page"));
}

void WindowActions::quit()
{
    // The window closes as ever; then the event loop ends whatever else is open: 小木板 (which goes
    // back to the window when closed) or a dialog would refuse a close of every window.
    m_window.close();
    QCoreApplication::exit(0);
}

} // namespace klb
