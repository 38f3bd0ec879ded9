/*
 * Runs a small always-on-top window that stands in for the main one. Mouse events on the woodblock
 * pass through eventFilter, which holds a left press until it proves to be a knock or a drag;
 * knocks go out through AppActions, and the session's signals come back to bob the block and
 * refresh the text. open() and backToMain() swap the two windows, and the position is written to
 * the settings after a drag handled here and on the way back.
 */
#include "miniwoodblock.h"

#include "appactions.h"
#include "facepalette.h"
#include "fonts.h"
#include "knocksession.h"
#include "meritline.h"
#include "practicebook.h"
#include "practicemenu.h"
#include "settings.h"
#include "sitting.h"
#include "woodblockview.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>

namespace klb {

MiniWoodblock::MiniWoodblock(QWidget& mainWindow, KnockSession& session, PracticeBook& book, AppActions& actions,
                             Settings& settings, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_mainWindow(mainWindow)
    , m_session(session)
    , m_book(book)
    , m_actions(actions)
    , m_settings(settings)
    , m_block(new WoodblockView)
    , m_practice(new QLabel)
    , m_merit(new QLabel)
{
    setObjectName(QStringLiteral("miniWoodblock"));
    setWindowTitle(tr("小木板"));
    // place() accepts a saved rectangle only at this exact size, so changing windowSize makes
    // places saved earlier fall back to the default corner.
    setFixedSize(windowSize);
    m_merit->setObjectName(QStringLiteral("miniMerit"));
    m_merit->setAlignment(Qt::AlignCenter);
    m_merit->setFont(Fonts::ui(13));
    m_practice->setObjectName(QStringLiteral("miniPractice"));
    m_practice->setTextFormat(Qt::PlainText);
    m_practice->setAlignment(Qt::AlignCenter);
    // A long name wraps in the small window rather than being cut.
    m_practice->setWordWrap(true);
    m_practice->setFont(Fonts::ui(12, QFont::Bold));
    setFace(FaceColours::light());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 8, 0, 10);
    column->setSpacing(0);
    column->addWidget(m_block, 1);
    column->addWidget(m_practice);
    column->addWidget(m_merit);
    setFocusProxy(m_block);

    // Space, Return and assistive technology knock through the view itself.
    connect(m_block, &WoodblockView::knocked, this, [this] { m_actions.knock(); });
    // The filter sees the block's mouse events before the block does; those it answers with true
    // never reach the view's own handling.
    m_block->installEventFilter(this);
    connect(&session, &KnockSession::creditChanged, this, &MiniWoodblock::showCredit);
    connect(&book, &PracticeBook::currentChanged, this, &MiniWoodblock::showCredit);
    connect(&book, &PracticeBook::listChanged, this, &MiniWoodblock::showCredit);
    // Each knock bobs it once, wherever it came from; hidden, it bobs for no one, and its runs would
    // be told on the console beside the window's.
    connect(&session, &KnockSession::knocked, this, [this] {
        if (isVisible())
            m_block->apply(KnockInstruction::restart);
    });
    showCredit();
}

// Static and fed with plain rectangles, so the choice depends on nothing but its arguments. A
// saved place must fit within a single screen: one that straddles two is dropped, and with no
// screens at all the window goes to the origin.
QRect MiniWoodblock::place(std::optional<QRect> saved, const QList<QRect>& screens)
{
    if (saved && saved->size() == windowSize)
        for (const QRect& screen : screens)
            if (screen.contains(*saved))
                return *saved;
    const QRect first = screens.isEmpty() ? QRect(QPoint(0, 0), windowSize) : screens.constFirst();
    // QRect's bottomRight() is the last pixel inside, hence the -1 below. On a 1920x1080 screen at
    // the origin it is (1919, 1079), the corner becomes (1895, 1055) and the window's top left
    // (1736, 876), which leaves 24 free pixels to the right and below.
    const QPoint corner = first.bottomRight() - QPoint(screenMargin, screenMargin);
    QRect placed(corner - QPoint(windowSize.width() - 1, windowSize.height() - 1), windowSize);
    // A screen smaller than the window: its top left corner.
    if (!first.contains(placed))
        placed.moveTopLeft(first.topLeft());
    return placed;
}

void MiniWoodblock::open()
{
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens << screen->availableGeometry();
    // Worked out afresh at each opening, so a screen unplugged since the last time cannot leave
    // the window out of reach.
    setGeometry(place(m_settings.miniWindowGeometry(), screens));
    showCredit();
    show();
    raise();
    activateWindow();
    m_block->setFocus();
    // Hidden last, once the small window is shown, so there is no moment with neither of them up.
    m_mainWindow.hide();
}

void MiniWoodblock::backToMain()
{
    m_actions.activate({});
    // The check keeps a call made while this window is already hidden from writing its place
    // again.
    if (isVisible()) {
        savePlace();
        hide();
    }
}

void MiniWoodblock::followSitting(Sitting& sitting)
{
    // Meant to be called once: a second call would add a second set of connections. Until then
    // m_sitting is null and showCredit() leaves the sitting out.
    m_sitting = &sitting;
    connect(&sitting, &Sitting::counted, this, &MiniWoodblock::showCredit);
    connect(&sitting, &Sitting::takenBack, this, &MiniWoodblock::showCredit);
    connect(&sitting, &Sitting::ended, this, &MiniWoodblock::showCredit);
    connect(&m_settings, &Settings::showSittingChanged, this, &MiniWoodblock::showCredit);
    showCredit();
}

void MiniWoodblock::showCredit()
{
    // Rebuilds the whole text from the current state instead of adjusting it, so any signal may
    // lead here in any order. With a sitting running, 显示本次 on and 12 knocks counted, a second line
    // reads 本次 12 次.
    QString text = groupedMeritLine(m_session.creditOf(m_book.currentId()));
    if (m_sitting && m_sitting->running() && m_settings.showSitting())
        text += u'\n' + tr("本次 %1 次").arg(grouped(m_sitting->count()));
    m_merit->setText(text);
    m_practice->setText(m_book.current().name);
    m_practice->setVisible(!m_book.isSingle());
}

void MiniWoodblock::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::LanguageChange)
        return;
    // The title was translated once in the constructor and has to be set again; showCredit()
    // translates its text on each call.
    setWindowTitle(tr("小木板"));
    showCredit();
}

void MiniWoodblock::savePlace()
{
    m_settings.setMiniWindowGeometry(geometry());
}

bool MiniWoodblock::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    if (watched != m_block || (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
                               type != QEvent::MouseMove && type != QEvent::MouseButtonRelease))
        return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    switch (type) {
    case QEvent::MouseButtonPress:
    // Qt sends the second press of a quick pair as a double click in place of a press. Without
    // this case every other fast knock would be lost.
    case QEvent::MouseButtonDblClick:
        // The knock waits for the release: until then the press may become a move.
        if (mouse->button() != Qt::LeftButton)
            return false;
        // Global coordinates, because the window moves under the pointer during a drag and local
        // ones would shift with it.
        m_pressAt = mouse->globalPosition().toPoint();
        m_windowAtPress = pos();
        m_dragging = false;
        return true;
    case QEvent::MouseMove: {
        if (!m_pressAt)
            return false;
        const QPoint moved = mouse->globalPosition().toPoint() - *m_pressAt;
        // With a start distance of 10, a travel of (6, 5) has length 11 and begins a drag, while
        // (5, 5) is still a knock. Once begun, a drag stays one even if the pointer returns to
        // where it started.
        if (!m_dragging && moved.manhattanLength() > QApplication::startDragDistance()) {
            m_dragging = true;
            // The window manager (or compositor, on Wayland) moves it where it can.
            if (windowHandle() && windowHandle()->startSystemMove()) {
                // The system has the pointer from here, so the press is forgotten: a later move or
                // release finds none and is left to the block. The new place is then saved by
                // backToMain().
                m_pressAt.reset();
                return true;
            }
        }
        // The fallback where the system declines the move: the offset is added to the position at
        // the press, not to the current one, so no error builds up.
        if (m_dragging)
            move(m_windowAtPress + moved);
        return true;
    }
    case QEvent::MouseButtonRelease: {
        if (mouse->button() != Qt::LeftButton || !m_pressAt)
            return false;
        // Decided before the state is cleared below. The event was addressed to the block, so
        // position() is already in the block's coordinates, as hits() is given them; a release off
        // the block knocks nothing.
        const bool knock = !m_dragging && m_block->hits(mouse->position().toPoint());
        m_pressAt.reset();
        if (m_dragging)
            savePlace();
        m_dragging = false;
        if (knock)
            m_block->knock();
        return true;
    }
    default:
        return false;
    }
}

void MiniWoodblock::contextMenuEvent(QContextMenuEvent* event)
{
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("miniMenu"));
    // popup() returns at once, so the menu has to outlive this method; it deletes itself when
    // closed, and the next opening builds a new one with the current states.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(tr("回到主窗口"), this, &MiniWoodblock::backToMain);
    QAction* autoKnock = menu->addAction(tr("自动叩灵板"), this, [this] { m_actions.toggleAutoKnock(); });
    autoKnock->setCheckable(true);
    autoKnock->setChecked(m_session.autoKnockOn());
    QAction* close = menu->addAction(tr("关闭小木板"), this, &MiniWoodblock::backToMain);
    PracticeMenu::addSubmenu(*menu, m_book, this, close);
    if (m_menuScheme)
        FacePalette::paintControls(*menu, *m_menuScheme);
    menu->popup(event->globalPos());
}

void MiniWoodblock::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        backToMain();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Closed by the desktop: the main window comes back, so the app is never out of sight.
void MiniWoodblock::closeEvent(QCloseEvent* event)
{
    // Ignoring the event stops Qt from closing the window; backToMain() hides it, and it can be
    // opened again.
    event->ignore();
    backToMain();
}

void MiniWoodblock::setFace(const FaceColours& face)
{
    FacePalette::apply(*this, face);
    FacePalette::setInk(*m_merit, face.ink);
    FacePalette::setInk(*m_practice, face.ink);
}

void MiniWoodblock::setMenuScheme(const ColorScheme* dark)
{
    // Keeps a copy, so the caller's scheme need not outlive the call; a menu already open keeps
    // its colours.
    m_menuScheme = dark ? std::optional<ColorScheme>(*dark) : std::nullopt;
}

void MiniWoodblock::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), palette().color(QPalette::Window));
}

} // namespace klb
