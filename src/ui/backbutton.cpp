/*
 * Paints a round back button and makes mouse, keyboard and screen reader end in the same clicked
 * signal. It does not navigate itself; its owner connects the signal.
 */
#include "backbutton.h"

#include "accessibility.h"
#include "facepalette.h"
#include "focusring.h"
#include "presskeys.h"

#include <QPainter>

namespace klb {

BackButton::BackButton(QWidget* parent)
    : QAbstractButton(parent)
{
    setObjectName(QStringLiteral("backButton"));
    setFixedSize(48, 48);
    setCursor(Qt::PointingHandCursor);
    setAttribute(Qt::WA_Hover);
    setToolTip(tr("返回"));
    setAccessibleName(tr("返回"));
    // The accessibility factory does not list this class by name, so this role is what gets it an
    // interface there.
    Accessibility::setRole(this, QAccessible::Button);
    new PressKeys(this, [this] { click(); });
}

void BackButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Four pixels in on each side leave a disc 40 px across, while the whole 48 px square takes
    // clicks.
    const QRectF disc = QRectF(rect()).adjusted(4, 4, -4, -4);
    // Click feedback on the dark bar: a light wash on hover, deeper when pressed.
    if (isDown() || underMouse()) {
        p.setPen(Qt::NoPen);
        p.setBrush(FacePalette::wash(*this, isDown() ? 56 : 24));
        p.drawEllipse(disc);
    }
    const QColor ink = palette().color(QPalette::WindowText);
    FocusRing::paintRoundFor(*this, p, disc, ink);
    // A plain arrow pointing left.
    QPen pen(ink, 2);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    p.setPen(pen);
    // Taken from a QRectF, the centre is exactly (24, 24); an integer QRect would give 23. The
    // shaft runs from x = 32 to 16, and the head meets it at (16, 24).
    const QPointF c = QRectF(rect()).center();
    p.drawLine(c + QPointF(8, 0), c + QPointF(-8, 0));
    p.drawPolyline(QList<QPointF>{c + QPointF(-1, -7), c + QPointF(-8, 0), c + QPointF(-1, 7)});
}

} // namespace klb
