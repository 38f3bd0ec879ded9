/*
 * Builds a new QMenu at each opening from the stored actions, extra entries and practice book, so
 * every condition is asked at that moment and no menu has to be kept up to date. The fixed entries
 * are walked in order, and the optional ones are slipped in beside 功德记录 and 退出.
 */
#include "homemenu.h"

#include "practicebook.h"
#include "practicemenu.h"

#include <QMenu>
#include <QShortcut>
#include <QWidget>

namespace klb {

HomeMenu::HomeMenu(QWidget& screen, Actions actions, PracticeBook* book)
    : QObject(&screen)
    , m_screen(screen)
    , m_actions(std::move(actions))
    , m_book(book)
{
    auto* menuKey = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), &screen);
    menuKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(menuKey, &QShortcut::activated, this, &HomeMenu::openAtFocus);
}

void HomeMenu::openAtFocus()
{
    // Without a focus widget the menu opens at the middle of the screen widget.
    const QWidget* at = m_screen.focusWidget() ? m_screen.focusWidget() : &m_screen;
    open(at->mapToGlobal(at->rect().center()));
}

void HomeMenu::open(const QPoint& globalPos)
{
    auto* menu = new QMenu(&m_screen);
    menu->setObjectName(QStringLiteral("homeMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const std::pair<QString, const std::function<void()>*> entries[] = {
        {tr("功德记录"), &m_actions.stats},    {tr("设置"), &m_actions.settings}, {tr("关于"), &m_actions.about},
        {tr("小木板"), &m_actions.miniWindow}, {tr("退出"), &m_actions.quit},
    };
    for (const auto& entry : entries) {
        // Points into m_actions, not into the local array, so it is still good when the entry is
        // chosen later. The address also tells which entry this is, whether or not its function is
        // empty.
        const std::function<void()>* run = entry.second;
        if (run == &m_actions.quit)
            for (const Entry& extra : m_entries)
                if (extra.run && (!extra.shown || extra.shown()))
                    menu->addAction(extra.text, this, extra.run);
        // Just above 退出, so that the entries above keep their places whether it shows or not.
        if (run == &m_actions.quit && m_takeBack && m_takeBackOffered && m_takeBackOffered())
            menu->addAction(tr("撤销上一次叩击"), this, [this] { m_takeBack(); });
        if (*run)
            menu->addAction(entry.first, this, [run] { (*run)(); });
        // After 功德记录: what the record shows is the practice's.
        if (run == &m_actions.stats && m_book && !m_book->isSingle())
            PracticeMenu::addSubmenu(*menu, *m_book, this);
    }
    // Comes after the last entry and before showing, so the whole menu is there to be coloured.
    if (m_actions.dress)
        m_actions.dress(*menu);
    // popup() returns at once; the menu lives on and deletes itself when closed.
    menu->popup(globalPos);
}

} // namespace klb
