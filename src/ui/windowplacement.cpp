#include "windowplacement.h"

#include "plausiblerect.h"

#include <QCursor>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace klb {

namespace {
constexpr QLatin1StringView geometryKey("window/geometry");
// What the placement wanted, and what the screen made of it, on the window itself.
constexpr char wantedSizeProperty[] = "klbWantedSize";
constexpr char forcedSizeProperty[] = "klbForcedSize";

// Fits the window's frame into the work area once the window manager has said how large it is.
class FrameFit final : public QObject {
public:
    explicit FrameFit(QWidget& window)
        : QObject(&window)
        , m_window(window)
    {
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        // The widget says it shows; its native window that it is exposed, framed by then.
        if (watched == &m_window && type == QEvent::Show && m_window.windowHandle())
            m_window.windowHandle()->installEventFilter(this);
        const bool native = watched == m_window.windowHandle();
        if ((watched != &m_window && !native) ||
            (type != QEvent::Move && type != QEvent::Resize && type != QEvent::Show && type != QEvent::Expose))
            return false;
        // Without a window manager, or until it has framed the window, there is nothing to fit.
        if (!m_window.isVisible() || m_window.frameGeometry() == m_window.geometry() || !m_window.screen())
            return false;
        m_window.removeEventFilter(this);
        m_window.windowHandle()->removeEventFilter(this);
        WindowPlacement::fitFrame(m_window, m_window.screen()->availableGeometry());
        deleteLater();
        return false;
    }

private:
    QWidget& m_window;
};
} // namespace

QRect WindowPlacement::place(std::optional<QRect> saved, const QList<QRect>& screens, const QRect& pointerScreen)
{
    if (saved && saved->width() >= leastSize.width() && saved->height() >= leastSize.height()) {
        const bool fits =
            std::any_of(screens.cbegin(), screens.cend(), [&](const QRect& screen) { return screen.contains(*saved); });
        if (fits)
            return *saved;
        return centred(saved->size(), pointerScreen);
    }
    return centred(preferredSize, pointerScreen);
}

// Shrunk to the screen where it must be, never below the least size; a window larger than the
// screen keeps its top left corner (and so its title and merit) on it.
QRect WindowPlacement::centred(QSize wanted, const QRect& screen)
{
    const QSize size = wanted.boundedTo(screen.size()).expandedTo(leastSize);
    QRect placed({}, size);
    placed.moveCenter(screen.center());
    placed.moveLeft(std::max(placed.left(), screen.left()));
    placed.moveTop(std::max(placed.top(), screen.top()));
    return placed;
}

void WindowPlacement::restore(QWidget& window, QSettings& settings)
{
    std::optional<QRect> saved;
    // A hand-edited rectangle far off any screen is as good as none.
    if (const QVariant value = settings.value(geometryKey);
        value.canConvert<QRect>() && isPlausibleRect(value.toRect()))
        saved = value.toRect();
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens.append(screen->availableGeometry());
    const QScreen* pointer = QGuiApplication::screenAt(QCursor::pos());
    if (!pointer)
        pointer = QGuiApplication::primaryScreen();
    const QRect pointerScreen = pointer ? pointer->availableGeometry() : QRect({}, preferredSize);
    window.setMinimumSize(leastSize);
    const QRect placed = place(saved, screens, pointerScreen);
    const bool usable = saved && saved->width() >= leastSize.width() && saved->height() >= leastSize.height();
    const QSize wanted = usable ? saved->size() : preferredSize;
    window.setProperty(wantedSizeProperty, wanted);
    window.setProperty(forcedSizeProperty, placed.size() != wanted ? QVariant(placed.size()) : QVariant());
    window.setGeometry(placed);
    // Placed where the content goes (the window manager frames it there); once the frame is known,
    // the whole of it, title bar and close button included, is fitted into the work area.
    window.installEventFilter(new FrameFit(window));
}

void WindowPlacement::fitFrame(QWidget& window, const QRect& available)
{
    const QRect frame = window.frameGeometry();
    const QRect client = window.geometry();
    if (frame == client || available.isEmpty() || available.contains(frame))
        return;
    const QSize margins = frame.size() - client.size();
    const QSize size = client.size().boundedTo(available.size() - margins).expandedTo(leastSize);
    QRect fitted(frame.topLeft(), size + margins);
    fitted.moveLeft(std::clamp(fitted.left(), available.left(),
                               std::max(available.left(), available.right() - fitted.width() + 1)));
    fitted.moveTop(
        std::clamp(fitted.top(), available.top(), std::max(available.top(), available.bottom() - fitted.height() + 1)));
    if (size != client.size())
        window.setProperty(forcedSizeProperty, size);
    window.resize(size);
    // The frame's place: the window manager puts the content inside it.
    if (QWindow* native = window.windowHandle())
        native->setFramePosition(fitted.topLeft());
}

void WindowPlacement::save(const QWidget& window, QSettings& settings)
{
    // A maximised window comes back at the size it had before.
    const bool maximised = window.isMaximized() || window.isFullScreen();
    QRect kept = maximised ? window.normalGeometry() : window.geometry();
    // A size this screen or scale forced is not the one to come back with on another.
    const QVariant forced = window.property(forcedSizeProperty);
    if (!maximised && forced.isValid() && forced.toSize() == kept.size())
        kept.setSize(window.property(wantedSizeProperty).toSize());
    settings.setValue(geometryKey, kept);
    settings.sync();
}

} // namespace klb
