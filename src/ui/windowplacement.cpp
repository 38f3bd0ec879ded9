#include "windowplacement.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>
#include <QWidget>

#include <algorithm>

namespace klb {

namespace {
const QString geometryKey = QStringLiteral("window/geometry");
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
    if (const QVariant value = settings.value(geometryKey); value.canConvert<QRect>())
        saved = value.toRect();
    QList<QRect> screens;
    for (const QScreen* screen : QGuiApplication::screens())
        screens.append(screen->availableGeometry());
    const QScreen* pointer = QGuiApplication::screenAt(QCursor::pos());
    if (!pointer)
        pointer = QGuiApplication::primaryScreen();
    const QRect pointerScreen = pointer ? pointer->availableGeometry() : QRect({}, preferredSize);
    window.setMinimumSize(leastSize);
    window.setGeometry(place(saved, screens, pointerScreen));
}

void WindowPlacement::save(const QWidget& window, QSettings& settings)
{
    // A maximised window comes back at the size it had before.
    const bool maximised = window.isMaximized() || window.isFullScreen();
    settings.setValue(geometryKey, maximised ? window.normalGeometry() : window.geometry());
    settings.sync();
}

} // namespace klb
