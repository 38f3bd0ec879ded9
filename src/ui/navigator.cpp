/*
 * Runs one window's content from three lists: the screens, their route names at the same indexes,
 * and the dialogs, plus one notice that is reused. Pushing a screen, popping one and rebuilding
 * them after a language change end in showTop(), which settles what is visible, the sizes, the
 * focus and the stacking order. Dialogs leave through their closed signal and dialogClosed(). A
 * colour change arrives from CurrentScheme, updates the cached scheme and goes out again as
 * schemeChanged().
 */
#include "navigator.h"

#include <QApplication>
#include <QKeyEvent>
#include <QScrollArea>
#include <QScrollBar>

#include "console.h"
#include "currentscheme.h"
#include "dialogoverlay.h"
#include "noticeoverlay.h"

namespace klb {

Navigator::Navigator(SchemeSource scheme, QWidget* parent)
    : QWidget(parent)
    , m_schemeSource(std::move(scheme))
{
}

const ColorScheme& Navigator::scheme() const
{
    // Derived once and kept, so the source is not asked again at each call; the cache is mutable
    // because this getter fills it.
    if (!m_scheme)
        m_scheme = m_schemeSource();
    return *m_scheme;
}

FaceColours Navigator::face() const
{
    return m_current ? m_current->face() : FaceColours::light();
}

bool Navigator::isDark() const
{
    return m_current && m_current->isDark();
}

void Navigator::follow(CurrentScheme& current)
{
    m_current = &current;
    m_schemeSource = [&current] { return current.scheme(); };
    // If no one has asked for the scheme yet, the cache stays empty and scheme() derives the new
    // one on demand. The signal comes after the assignment, since its listeners read scheme()
    // again.
    connect(&current, &CurrentScheme::changed, this, [this] {
        // Assigned in place: the views that hold the reference draw the new one.
        if (m_scheme)
            *m_scheme = m_schemeSource();
        emit schemeChanged();
        update();
    });
}

void Navigator::applyScheme(QObject* context, const std::function<void(const ColorScheme&)>& apply)
{
    apply(scheme());
    // With context as the receiver, Qt drops the connection when context is destroyed, so apply
    // may capture it.
    connect(this, &Navigator::schemeChanged, context, [this, apply] { apply(scheme()); });
}

void Navigator::applyFace(QObject* context, const std::function<void(const FaceColours&)>& apply)
{
    apply(face());
    connect(this, &Navigator::schemeChanged, context, [this, apply] { apply(face()); });
}

Navigator::~Navigator() = default;

void Navigator::addRoute(const QString& name, Route route)
{
    m_routes[name] = std::move(route);
}

void Navigator::setTitle(std::function<QString()> title)
{
    m_title = std::move(title);
    setWindowTitle(m_title());
}

void Navigator::pushNamed(const QString& name)
{
    const auto it = m_routes.constFind(name);
    // An unknown name is logged and leaves the stack as it was.
    if (it == m_routes.constEnd()) {
        Console::line(QStringLiteral("navigation: no route named %1").arg(name));
        return;
    }
    QWidget* screen = (*it)(*this);
    screen->setParent(this);
    // Both vectors grow and shrink together: rebuildScreens() makes the screens again from the
    // names alone.
    m_screens.emplace_back(screen);
    m_screenRoutes.push_back(name);
    showTop();
}

void Navigator::pop()
{
    // An open dialog takes the whole call. One already closing is skipped by currentDialog(), so a
    // second call during its closing reaches the next dialog or the screen.
    if (DialogOverlay* dialog = currentDialog()) {
        dialog->dismiss();
        return;
    }
    if (m_screens.size() <= 1)
        return;
    QWidget* top = m_screens.back();
    m_screens.pop_back();
    m_screenRoutes.pop_back();
    // The pointer is null if the screen was deleted elsewhere; its entry still had to go. Deletion
    // is deferred because the call may come from a handler inside that screen.
    if (top) {
        top->hide();
        top->deleteLater();
    }
    showTop();
}

void Navigator::showDialog(DialogOverlay* dialog)
{
    // setParent() hides a widget, hence the show() below. Each later dialog is raised over the
    // earlier ones.
    dialog->setParent(this);
    m_dialogs.emplace_back(dialog);
    connect(dialog, &DialogOverlay::closed, this, [this, dialog] { dialogClosed(dialog); });
    connect(this, &Navigator::schemeChanged, dialog, [this, dialog] { dialog->setScheme(scheme()); });
    layoutEntries();
    dialog->show();
    dialog->raise();
    dialog->setFocus(Qt::OtherFocusReason);
    // A notice still up stays above, placed again clear of the dialog's focused button.
    if (m_notice) {
        m_notice->place(rect());
        m_notice->raise();
    }
}

void Navigator::showNotice(const QString& text)
{
    showNotice(text, {}, {}, NoticeOverlay::displayMs);
}

void Navigator::showNotice(const QString& text, const QString& action, std::function<void()> run, int ms)
{
    // Made once and kept for later texts, so the scheme connection is made only once too.
    if (!m_notice) {
        m_notice = new NoticeOverlay(scheme(), this);
        connect(this, &Navigator::schemeChanged, m_notice, [this] { m_notice->setScheme(scheme()); });
    }
    m_notice->showText(text, action, std::move(run), ms);
    layoutEntries();
    m_notice->raise();
}

QWidget* Navigator::currentScreen() const
{
    return m_screens.empty() ? nullptr : m_screens.back().data();
}

DialogOverlay* Navigator::currentDialog() const
{
    for (auto it = m_dialogs.rbegin(); it != m_dialogs.rend(); ++it) {
        if (*it && !(*it)->isClosing())
            return *it;
    }
    return nullptr;
}

void Navigator::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    layoutEntries();
}

void Navigator::layoutEntries()
{
    // Covered screens are resized as well, so one has the right size when a pop uncovers it.
    for (const auto& screen : m_screens) {
        if (screen)
            screen->setGeometry(rect());
    }
    for (const auto& dialog : m_dialogs) {
        if (dialog)
            dialog->setGeometry(rect());
    }
    if (m_notice)
        m_notice->place(rect());
}

void Navigator::dialogClosed(DialogOverlay* dialog)
{
    // Taken off the list before currentDialog() is asked below. Entries whose dialog has already
    // been deleted go at the same time.
    std::erase_if(m_dialogs, [dialog](const QPointer<DialogOverlay>& d) { return !d || d == dialog; });
    dialog->deleteLater();
    // With another dialog still open the focus is left alone. The closing dialog can still be
    // asked for focusBefore(), as deleteLater() waits for the event loop.
    if (QWidget* screen = currentScreen(); screen && !currentDialog()) {
        // Back where the user was, when that is still on the screen.
        QWidget* before = dialog->focusBefore();
        if (before && screen->isAncestorOf(before) && before->isVisible())
            before->setFocus(Qt::OtherFocusReason);
        else
            screen->setFocus(Qt::OtherFocusReason);
    }
}

void Navigator::showTop()
{
    QWidget* top = currentScreen();
    for (const auto& screen : m_screens) {
        if (screen && screen != top)
            screen->hide();
    }
    layoutEntries();
    if (top) {
        top->show();
        top->raise();
        top->setFocus(Qt::OtherFocusReason);
    }
    // Raising the screen put it over everything else, so the dialogs go back above it in their
    // order, then the notice.
    for (const auto& dialog : m_dialogs) {
        if (dialog)
            dialog->raise();
    }
    if (m_notice)
        m_notice->raise();
}

void Navigator::keyPressEvent(QKeyEvent* event)
{
    const bool back = event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back ||
                      (event->key() == Qt::Key_Left && event->modifiers() == Qt::AltModifier);
    // The first screen has nothing below it; its keys are its own.
    if (back && screenCount() > 1) {
        pop();
        return;
    }
    QWidget::keyPressEvent(event);
}

void Navigator::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    // Each catalogue put in or taken out says so: the screens are built once for them all.
    if (event->type() != QEvent::LanguageChange || m_rebuildPending)
        return;
    // Swapping catalogues, one out and one in, sends two events but queues one rebuild. The flag
    // is cleared before the rebuild, so a later change can queue another.
    m_rebuildPending = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_rebuildPending = false;
            rebuildScreens();
        },
        Qt::QueuedConnection);
}

void Navigator::rebuildScreens()
{
    if (m_title)
        setWindowTitle(m_title());
    QWidget* top = currentScreen();
    QWidget* focused = QApplication::focusWidget();
    // Remembered by object name, since the widget itself will be replaced. With the focus in a
    // dialog or on an unnamed widget the name is empty, and the new top screen keeps the focus
    // showTop() gives it.
    const QString focusName = top && focused && top->isAncestorOf(focused) ? focused->objectName() : QString();
    auto* area = top ? top->findChild<QScrollArea*>() : nullptr;
    const int scrolled = area ? area->verticalScrollBar()->value() : 0;

    // A dialog answers to the screen that opened it, which goes: dismissed, as Escape would.
    for (const auto& dialog : m_dialogs) {
        if (dialog && !dialog->isClosing())
            dialog->dismiss();
    }
    std::vector<QPointer<QWidget>> old;
    old.swap(m_screens);
    // Bottom to top, so the new screens line up with their route names again.
    for (const QString& name : m_screenRoutes) {
        QWidget* screen = m_routes.value(name)(*this);
        screen->setParent(this);
        m_screens.emplace_back(screen);
    }
    for (const auto& screen : old) {
        if (screen) {
            screen->hide();
            screen->deleteLater();
        }
    }
    showTop();

    top = currentScreen();
    // The scroll bar clamps to its range, so the body gets its full size before the old value is
    // set; otherwise 300 could be cut to a range not yet grown.
    if (auto* newArea = top ? top->findChild<QScrollArea*>() : nullptr) {
        if (QWidget* body = newArea->widget())
            body->adjustSize();
        newArea->verticalScrollBar()->setValue(scrolled);
    }
    if (QWidget* again = focusName.isEmpty() ? nullptr : top->findChild<QWidget*>(focusName))
        again->setFocus(Qt::OtherFocusReason);
}

} // namespace klb
