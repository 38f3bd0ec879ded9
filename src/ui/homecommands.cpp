/*
 * Ties the knock screen's shortcuts, context menu and merit line to the pages and the reset
 * question they open. Pages are pushed by name on the navigator, and the reset itself is a
 * callback handed in by the owner. The object is a child of the screen and keeps references to the
 * navigator and the book, which must therefore outlive it. Settings may be null: then the menu
 * gets an empty action for 设置, openSettings() does nothing and no sitting entries are added.
 */
#include "homecommands.h"

#include "dialogoverlay.h"
#include "facepalette.h"
#include "homemenu.h"
#include "navigator.h"
#include "practicebook.h"
#include "progressline.h"
#include "settings.h"
#include "sitting.h"

#include <QLabel>
#include <QMouseEvent>
#include <QShortcut>

#include <utility>

namespace klb {

HomeCommands::HomeCommands(QWidget& screen, Navigator& navigator, PracticeBook& book, Settings* settings,
                           std::function<void()> reset)
    : QObject(&screen)
    , m_screen(screen)
    , m_navigator(navigator)
    , m_book(book)
    , m_settings(settings)
    , m_reset(std::move(reset))
    , m_menu(new HomeMenu(
          screen,
          {
              .stats = [this] { openStats(); },
              .settings = settings ? std::function<void()>([this] { openSettings(); }) : std::function<void()>(),
              .about = [this] { openAbout(); },
              .miniWindow = {},
              .quit = [this] { m_screen.window()->close(); },
              .dress =
                  [this](QWidget& menu) {
                      // Only the dark scheme is painted on; in the light one the menu keeps the
                      // look it already has.
                      if (m_navigator.isDark())
                          FacePalette::paintControls(menu, m_navigator.scheme());
                  },
          },
          &book))
{
    auto* history = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_H), &screen);
    // Keeps the shortcut to times when the focus is on the screen or inside it, so it does not
    // fire from elsewhere in the window.
    history->setContext(Qt::WidgetWithChildrenShortcut);
    connect(history, &QShortcut::activated, this, &HomeCommands::openStats);
    auto* preferences = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma), &screen);
    preferences->setContext(Qt::WidgetWithChildrenShortcut);
    connect(preferences, &QShortcut::activated, this, &HomeCommands::openSettings);
}

void HomeCommands::openResetDialog()
{
    // One practice: the question as it has always been.
    const QString question =
        m_book.isSingle() ? tr("您确定要重置功德吗?") : tr("您确定要重置“%1”的功德吗?").arg(m_book.current().name);
    auto* dialog = new DialogOverlay(m_navigator.scheme(), tr("重置"), question);
    // The name is what closeResetDialog() knows this dialog by; change both together.
    dialog->setObjectName(QStringLiteral("resetDialog"));
    dialog->addButton(tr("取消"), [dialog] { dialog->dismiss(); });
    dialog->addButton(tr("确定"), [this] { m_reset(); });
    m_navigator.showDialog(dialog);
}

void HomeCommands::closeResetDialog()
{
    // Another dialog may be the current one, or none at all; only the reset question is dismissed.
    if (DialogOverlay* dialog = m_navigator.currentDialog(); dialog && dialog->objectName() == u"resetDialog")
        dialog->dismiss();
}

void HomeCommands::openAbout()
{
    m_navigator.pushNamed(QStringLiteral("/about_page"));
}

void HomeCommands::openStats()
{
    m_navigator.pushNamed(QStringLiteral("/stats_page"));
}

void HomeCommands::openSettings()
{
    // Ctrl+, is installed with or without settings, so the check has to be here and not only in
    // the menu.
    if (m_settings)
        m_navigator.pushNamed(QStringLiteral("/settings_page"));
}

void HomeCommands::leadToStats(QLabel& line)
{
    // One label at a time: after a second call the filter still sees the first label's events but
    // no longer matches them.
    m_line = &line;
    line.setCursor(Qt::PointingHandCursor);
    line.setToolTip(tr("查看功德记录"));
    line.installEventFilter(this);
}

bool HomeCommands::eventFilter(QObject* watched, QEvent* event)
{
    // After a press Qt sends the release to the same label even when the pointer has left it, so
    // the rect test lets a user drag off to cancel.
    if (watched == m_line && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
        m_line->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
        openStats();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

void HomeCommands::addSittingEntries(Sitting& sitting, std::function<void()> end, ProgressLine& progress)
{
    if (!m_settings)
        return;
    // The lambdas below capture the settings object through this reference, not a local copy, so
    // they stay valid after the return. They run when the menu is opened or used, so sitting and
    // progress must live as long as the menu can.
    Settings& settings = *m_settings;
    // Offered only where a sitting shows, so that the menu is as it was until then.
    m_menu->addEntry({tr("结束本次"), std::move(end), [&settings, &sitting] {
                          return sitting.running() && (settings.showSitting() || settings.dedication());
                      }});
    // A round size of 0 means there are no rounds to restart, and the entry stays out.
    m_menu->addEntry({tr("重新开始本轮"), [&progress] { progress.restartRound(); },
                      [&settings] { return settings.roundSize() > 0; }});
}

} // namespace klb
