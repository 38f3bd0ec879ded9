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
// least the screens need), centred on the screen under the pointer. Kept in the platform's place
// for window state (QSettings), apart from the merit.
class WindowPlacement final {
public:
    static constexpr QSize preferredSize{400, 700};
    // The button row below the woodblock and the four about entries side by side.
    static constexpr QSize leastSize{360, 320};

    // Screens are their available areas in logical pixels.
    static QRect place(std::optional<QRect> saved, const QList<QRect>& screens, const QRect& pointerScreen);

    // Sizes and moves the window before it shows, from the settings and the current screens.
    static void restore(QWidget& window, QSettings& settings);
    static void save(const QWidget& window, QSettings& settings);

private:
    static QRect centred(QSize wanted, const QRect& screen);
};

} // namespace klb
