#pragma once

#include <QString>

class QAction;
class QMenu;
class QObject;

namespace klb {

class PracticeBook;

// The practices as a menu, the current one ticked, a choice switching to it: the switcher's, the
// context menu's 功课 ▸ and the tray's.
class PracticeMenu final {
public:
    // The title of the submenu.
    static QString title();
    // Fills menu with one entry per practice, in the book's order.
    static void fill(QMenu& menu, PracticeBook& book, QObject* context);
    // 功课 ▸ in parent, before that entry or at the end, only with two or more practices (null
    // otherwise): one practice leaves a menu as it always was. Filled again each time it opens.
    static QMenu* addSubmenu(QMenu& parent, PracticeBook& book, QObject* context, QAction* before = nullptr);
};

} // namespace klb
