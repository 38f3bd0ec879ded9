#pragma once

#include <QList>
#include <QRect>
#include <QSize>

#include <optional>

class QSettings;
class QWidget;

namespace klb {

// Where the window opens: where it was left last time if that still fits on a connected screen;
// otherwise 400 × 700, shrunk to the available area when the screen is smaller (never below the
// least the screens need), centred on the screen under the pointer; the window manager's frame
// fitted into the work area as well. A size forced by one screen or scale is not kept for
// another. Kept in the platform's place for window state (QSettings), apart from the merit.
class WindowPlacement final {
public:
    static constexpr QSize preferredSize{400, 700};
    // The button row below the woodblock and the four about entries side by side.
    static constexpr QSize leastSize{360, 320};

    // Screens are their available areas in logical pixels.
    static QRect place(std::optional<QRect> saved, const QList<QRect>& screens, const QRect& pointerScreen);

    // Sizes and moves the window before it shows, from the settings and the current screens; once
    // shown and framed, fits the frame too.
    static void restore(QWidget& window, QSettings& settings);
    // The whole frame inside available (the work area of its screen): shrunk, never below the least
    // size, and moved. A window without a frame is left as it is.
    static void fitFrame(QWidget& window, const QRect& available);
    // Where the frame is and the content's size; a size the screen forced is kept as the one wanted.
    static void save(const QWidget& window, QSettings& settings);

private:
    static QRect centred(QSize wanted, const QRect& screen);
};

} // namespace klb
