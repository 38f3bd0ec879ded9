#include "trayicon.h"

#include "appactions.h"
#include "knocksession.h"
#include "meritline.h"
#include "navigator.h"
#include "practicebook.h"
#include "practicemenu.h"
#include "settings.h"
#include "trayhost.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QWindow>

#include <algorithm>

namespace klb {

TrayIcon::TrayIcon(Navigator& window, KnockSession& session, PracticeBook& book, AppActions& actions,
                   Settings& settings, QObject* parent)
    : QObject(parent)
    , m_window(window)
    , m_session(session)
    , m_book(book)
    , m_actions(actions)
    , m_settings(settings)
    , m_menu(std::make_unique<QMenu>())
{
    m_menu->setObjectName(QStringLiteral("trayMenu"));
    m_knock = m_menu->addAction(QString(), this, [this] { m_actions.knock(); });
    m_autoKnock = m_menu->addAction(QString(), this, [this] { m_actions.toggleAutoKnock(); });
    m_autoKnock->setCheckable(true);
    m_sound = m_menu->addAction(QString(), this, [this] { m_session.toggleSound(); });
    m_sound->setCheckable(true);
    m_stats = m_menu->addAction(QString(), this, [this] { m_actions.openStats(); });
    m_showHide = m_menu->addAction(QString(), this, &TrayIcon::toggleWindow);
    m_menu->addSeparator();
    m_quit = m_menu->addAction(QString(), this, [this] { m_actions.quit(); });
    nameActions();
    connect(m_menu.get(), &QMenu::aboutToShow, this, &TrayIcon::refreshMenu);

    m_tray.setIcon(window.windowIcon());
    m_tray.setContextMenu(m_menu.get());
    connect(&m_tray, &QSystemTrayIcon::activated, this, &TrayIcon::activate);
    m_toolTipTimer.setSingleShot(true);
    connect(&m_toolTipTimer, &QTimer::timeout, this, &TrayIcon::showToolTip);
    // On every knock: nothing here may ask the bus (as the host's presence does).
    connect(&session, &KnockSession::autoKnockOnChanged, m_autoKnock, &QAction::setChecked);
    connect(&session, &KnockSession::soundOnChanged, m_sound, &QAction::setChecked);
    connect(&session, &KnockSession::creditChanged, this, &TrayIcon::refreshToolTip);
    // A switch or a new name shows at once: the user asked for it.
    connect(&book, &PracticeBook::currentChanged, this, &TrayIcon::showToolTip);
    connect(&book, &PracticeBook::listChanged, this, &TrayIcon::showToolTip);
    connect(&book, &PracticeBook::listChanged, this, &TrayIcon::followPractices);
    followPractices();
    connect(&settings, &Settings::trayIconChanged, this, &TrayIcon::applyTrayIcon);
    window.installEventFilter(this);
    refreshMenu();
    showToolTip();
    applyTrayIcon();
}

TrayIcon::~TrayIcon()
{
    if (m_host)
        m_host->onChanged({});
    m_window.removeEventFilter(this);
}

void TrayIcon::followHost(TrayHost& host)
{
    m_host = &host;
    host.onChanged([this](bool present) {
        const QWindowList windows = QGuiApplication::topLevelWindows();
        const bool shown = std::any_of(windows.cbegin(), windows.cend(), [](const QWindow* window) {
            return window->isVisible() && window->type() != Qt::Popup && window->type() != Qt::ToolTip;
        });
        if (!present && !shown)
            m_actions.activate({});
        // Qt tells a watcher that comes back about the icon itself, but now and then (a watcher
        // restarted on a busy machine) the icon is not in its list, and the tray shows nothing: then it
        // is shown the icon anew. Showing it anew when it is listed would only make it flicker.
        if (present && m_hostLost && m_tray.isVisible())
            checkListed(0);
        m_hostLost = !present;
        refreshMenu();
    });
}

void TrayIcon::checkListed(int shows)
{
    QTimer::singleShot(m_lookAgainAfter, this, [this, shows] {
        if (!m_host || !m_host->present() || !m_tray.isVisible())
            return;
        // The host outlives this icon; an answer may come after it.
        m_host->askListed([self = QPointer<TrayIcon>(this), shows](bool listed) {
            if (!self || listed || shows >= showAttempts || !self->m_host || !self->m_host->present() ||
                !self->m_tray.isVisible())
                return;
            self->m_tray.hide();
            self->m_tray.show();
            self->checkListed(shows + 1);
        });
    });
}

// 功课 ▸ after 功德记录 while there are two or more practices.
void TrayIcon::followPractices()
{
    if (m_book.isSingle() == !m_practices)
        return;
    if (m_practices) {
        m_menu->removeAction(m_practices->menuAction());
        delete m_practices.data();
        return;
    }
    m_practices = PracticeMenu::addSubmenu(*m_menu, m_book, this, m_showHide);
}

void TrayIcon::addMiniWindow(const std::function<void()>& open)
{
    m_mini = new QAction(tr("小木板"), m_menu.get());
    connect(m_mini, &QAction::triggered, this, [open] { open(); });
    m_menu->insertAction(m_showHide, m_mini);
}

void TrayIcon::nameActions()
{
    m_knock->setText(tr("叩一下"));
    m_autoKnock->setText(tr("自动叩灵板"));
    m_sound->setText(tr("声音"));
    m_stats->setText(tr("功德记录"));
    m_quit->setText(tr("退出"));
    if (m_mini)
        m_mini->setText(tr("小木板"));
}

void TrayIcon::addEndSitting(const std::function<void()>& end, const std::function<bool()>& shown)
{
    auto* entry = new QAction(tr("结束本次"), m_menu.get());
    entry->setObjectName(QStringLiteral("endSitting"));
    entry->setVisible(shown());
    connect(entry, &QAction::triggered, this, [end] { end(); });
    connect(m_menu.get(), &QMenu::aboutToShow, entry, [entry, shown] { entry->setVisible(shown()); });
    m_menu->insertAction(m_showHide, entry);
}

void TrayIcon::say(const QString& text)
{
    m_said = text;
    m_tray.showMessage(QCoreApplication::translate("klb", "叩灵板"), text);
}

QString TrayIcon::toolTipFor(qint64 credit, const QString& practice)
{
    if (practice.isEmpty())
        return tr("叩灵板 · ") + groupedMeritLine(credit);
    return tr("叩灵板 · %1: %2").arg(practice, grouped(credit));
}

QString TrayIcon::currentToolTip() const
{
    const qint64 credit = m_session.creditOf(m_book.currentId());
    return toolTipFor(credit, m_book.isSingle() ? QString() : m_book.current().name);
}

void TrayIcon::activate(QSystemTrayIcon::ActivationReason reason)
{
    if (reason == QSystemTrayIcon::Trigger)
        toggleWindow();
    else if (reason == QSystemTrayIcon::MiddleClick)
        m_actions.knock();
}

void TrayIcon::toggleWindow()
{
    if (m_window.isVisible() && !m_window.isMinimized() && hostPresent())
        m_window.hide();
    else
        m_actions.activate({});
    refreshMenu();
}

bool TrayIcon::hostPresent() const
{
    return m_tray.isVisible() && (m_host ? m_host->present() : QSystemTrayIcon::isSystemTrayAvailable());
}

bool TrayIcon::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &m_window)
        return false;
    // The desktop's close button hides into the tray when asked to; the
    // window's own quit (Ctrl+Q, 退出) still quits.
    if (event->type() == QEvent::Close && event->spontaneous() && m_settings.closeToTray() && hostPresent()) {
        event->ignore();
        m_window.hide();
        emit closedToTray();
        return true;
    }
    if (event->type() == QEvent::Show || event->type() == QEvent::Hide)
        refreshMenu();
    // Redrawn in another scheme.
    if (event->type() == QEvent::WindowIconChange)
        m_tray.setIcon(m_window.windowIcon());
    // The window hears of a new language first; the menu and the tooltip follow it.
    if (event->type() == QEvent::LanguageChange) {
        nameActions();
        // 功课 ▸ made again in the new language.
        if (m_practices) {
            m_menu->removeAction(m_practices->menuAction());
            delete m_practices.data();
            followPractices();
        }
        refreshMenu();
        showToolTip();
    }
    return false;
}

void TrayIcon::applyTrayIcon()
{
    m_tray.setVisible(m_settings.trayIcon());
    // Without the icon, a hidden window would be lost.
    if (!hostPresent() && !m_window.isVisible())
        m_actions.activate({});
}

void TrayIcon::refreshMenu()
{
    m_autoKnock->setChecked(m_session.autoKnockOn());
    m_sound->setChecked(m_session.soundOn());
    const bool shown = m_window.isVisible() && !m_window.isMinimized();
    m_showHide->setText(shown ? tr("隐藏窗口") : tr("显示窗口"));
    m_showHide->setEnabled(!shown || hostPresent());
}

// At most once a second: a host redraws its tooltip on every change.
void TrayIcon::refreshToolTip()
{
    if (currentToolTip() == m_toolTipShown || m_toolTipTimer.isActive())
        return;
    const auto since = std::chrono::milliseconds(m_sinceToolTip.isValid() ? m_sinceToolTip.elapsed() : 0);
    if (!m_sinceToolTip.isValid() || since >= toolTipInterval)
        showToolTip();
    else
        m_toolTipTimer.start(toolTipInterval - since);
}

void TrayIcon::showToolTip()
{
    m_toolTipTimer.stop();
    m_toolTipShown = currentToolTip();
    m_tray.setToolTip(m_toolTipShown);
    m_sinceToolTip.start();
}

} // namespace klb
