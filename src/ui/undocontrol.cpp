/*
 * Connects the window with KnockUndo in both directions: the shortcut, the notice's action and the
 * home screen's callbacks ask for an undo, while KnockUndo's signals open, withdraw or replace the
 * notice. The undo state stays in KnockUndo; this object, a child of the window, only relays.
 */
#include "undocontrol.h"

#include "knockundo.h"
#include "messages.h"
#include "myhomepage.h"
#include "navigator.h"
#include "noticeoverlay.h"

#include <QAbstractButton>

#include <QShortcut>

namespace klb {

UndoControl::UndoControl(Navigator& window, KnockUndo& undo, MyHomePage* home)
    : QObject(&window)
    , m_window(window)
    , m_undo(undo)
{
    auto* shortcut = new QShortcut(QKeySequence::Undo, &window);
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, &UndoControl::undo);
    connect(&undo, &KnockUndo::resetOffered, this, &UndoControl::offerReset);
    connect(&undo, &KnockUndo::changed, this, &UndoControl::withdraw);
    connect(&undo, &KnockUndo::undone, this, [this](KnockUndo::Kind kind) { undone(int(kind)); });
    if (home)
        home->setTakeBack([this] { m_undo.takeBackKnock(); }, [this] { return m_undo.canTakeBackKnock(); });
}

void UndoControl::offerReset()
{
    // The notice gets the undo's own time window as its duration, so the offer and the ability to
    // undo run out together.
    m_window.showNotice(
        Messages::text(Message::resetDone), Messages::text(Message::undoAction), [this] { m_undo.undoReset(); },
        int(KnockUndo::resetWindow.count()));
}

// The notice's 撤销 goes when its window has passed, whatever the notice's own timer says.
void UndoControl::withdraw()
{
    NoticeOverlay* notice = m_window.notice();
    // The window's notice is shared, so it is hidden only if it is still the reset offer: visible,
    // with its action showing and the same text. Another message stays up.
    if (m_undo.canUndoReset() || !notice || !notice->isVisible() || !notice->actionButton() ||
        notice->actionButton()->isHidden() || notice->text() != Messages::text(Message::resetDone))
        return;
    notice->hide();
}

void UndoControl::undo()
{
    m_undo.undo();
}

void UndoControl::undone(int kind)
{
    m_window.showNotice(Messages::text(KnockUndo::Kind(kind) == KnockUndo::Kind::reset ? Message::resetUndone
                                                                                       : Message::knockTakenBack));
}

} // namespace klb
