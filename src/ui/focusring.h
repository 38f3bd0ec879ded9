#pragma once

#include <QColor>
#include <QRectF>

class QPainter;
class QWidget;

namespace klb {

// The keyboard focus indicator of every control: a 2 px ring. It shows once
// the keyboard has moved focus in the window, so a mouse user's screens keep
// their look.
class FocusRing final {
public:
    static constexpr qreal width = 2;

    static bool shown(const QWidget& widget);
    // Draws the ring just inside area.
    static void paint(QPainter& painter, const QRectF& area, qreal radius, const QColor& colour);
    // Draws it when the widget should show it; the ellipse form for round controls.
    static void paintFor(const QWidget& widget, QPainter& painter, const QRectF& area, qreal radius,
                         const QColor& colour);
    static void paintRoundFor(const QWidget& widget, QPainter& painter, const QRectF& area, const QColor& colour);
};

} // namespace klb
