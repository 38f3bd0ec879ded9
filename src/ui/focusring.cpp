/*
 * Draws a ring that lies wholly inside the given area, so a widget can pass its own rectangle and
 * lose none of the stroke. The two conditional forms ask shown() first, which needs both the
 * widget's focus and the window attribute Qt sets when the keyboard moves it. The painter's state
 * is restored after each ring.
 */
#include "focusring.h"

#include <QPainter>
#include <QWidget>

namespace klb {

bool FocusRing::shown(const QWidget& widget)
{
    return widget.hasFocus() && widget.window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

void FocusRing::paint(QPainter& painter, const QRectF& area, qreal radius, const QColor& colour)
{
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, width));
    painter.setBrush(Qt::NoBrush);
    // A pen is centred on its path, so a 2 px ring needs its path 1 px further in. The radius
    // shrinks by the same 1 to keep the outer curve at radius, and stops at 0.
    const qreal inset = width / 2;
    painter.drawRoundedRect(area.adjusted(inset, inset, -inset, -inset), std::max(0.0, radius - inset),
                            std::max(0.0, radius - inset));
    painter.restore();
}

void FocusRing::paintFor(const QWidget& widget, QPainter& painter, const QRectF& area, qreal radius,
                         const QColor& colour)
{
    if (shown(widget))
        paint(painter, area, radius, colour);
}

void FocusRing::paintRoundFor(const QWidget& widget, QPainter& painter, const QRectF& area, const QColor& colour)
{
    if (!shown(widget))
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, width));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(area.adjusted(width / 2, width / 2, -width / 2, -width / 2));
    painter.restore();
}

} // namespace klb
