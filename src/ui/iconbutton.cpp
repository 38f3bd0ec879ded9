#include "iconbutton.h"

#include <QPainter>

namespace klb {

namespace {
constexpr int iconBox = 15;
constexpr int padding = 6;
} // namespace

IconButton::IconButton(const QString& iconPath, QWidget* parent)
    : QAbstractButton(parent)
    , m_icon(iconPath)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(sizeHint());
}

void IconButton::setIconPath(const QString& iconPath)
{
    if (iconPath == m_icon.path())
        return;
    m_icon = SvgImage(iconPath);
    update();
}

QSize IconButton::sizeHint() const
{
    return {iconBox + 2 * padding + 2, iconBox + 2 * padding + 2};
}

void IconButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.setPen(QPen(QColor(0, 0, 0, 60), 1));
    p.setBrush(Qt::white);
    p.drawRoundedRect(box, 5, 5);
    // Feedback: a light wash on hover, a deeper one while pressed.
    if (isDown() || m_hovered) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0x84, 0x20, 0x29, isDown() ? 46 : 18));
        p.drawRoundedRect(box, 5, 5);
    }
    if (hasFocus()) {
        p.setPen(QPen(QColor(0x84, 0x20, 0x29), 1.5));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(box.adjusted(1, 1, -1, -1), 4, 4);
    }
    const QPointF at((width() - iconBox) / 2.0, (height() - iconBox) / 2.0);
    m_icon.paint(p, QRectF(at, QSizeF(iconBox, iconBox)));
}

void IconButton::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void IconButton::leaveEvent(QEvent* event)
{
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

} // namespace klb
