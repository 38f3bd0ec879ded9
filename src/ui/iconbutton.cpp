/*
 * Paints a small icon button in layers, from box to icon, with colours taken from the face. The
 * icon is an image built for one path and one tint, so a change of either replaces it. As a switch
 * the button lets Qt keep the checked state, and each toggle swaps the tooltip; the state itself
 * is drawn only if setShowsState() asked for it.
 */
#include "iconbutton.h"

#include "focusring.h"
#include "presskeys.h"

#include <QAccessible>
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
    // click() takes the same way as the mouse: it flips a switch, then emits clicked.
    new PressKeys(this, [this] { click(); });
}

void IconButton::setIconPath(const QString& iconPath)
{
    if (iconPath == m_icon.path())
        return;
    m_icon = SvgImage(iconPath, tint());
    update();
}

void IconButton::setFace(const FaceColours& face)
{
    m_face = face;
    // The tint is given when the image is made, so new colours need a new image from the same
    // path.
    m_icon = SvgImage(m_icon.path(), tint());
    update();
}

QColor IconButton::tint() const
{
    // A clear onControl keeps the icons' own colours.
    return qAlpha(m_face.onControl) == 0 ? QColor() : QColor(m_face.onControl);
}

void IconButton::setSwitch(const QString& whenOff, const QString& whenOn)
{
    m_tipOff = whenOff;
    m_tipOn = whenOn;
    setCheckable(true);
    connect(this, &QAbstractButton::toggled, this, &IconButton::switched);
    // toggled fires only on a change, so the first tooltip has to be set by hand, after both texts
    // are stored.
    switched(isChecked());
}

void IconButton::switched(bool on)
{
    setToolTip(on ? m_tipOn : m_tipOff);
    // Qt offers the tooltip as the accessible description where none is set, so assistive tools
    // are told that it changed.
    QAccessibleEvent event(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&event);
    update();
}

QSize IconButton::sizeHint() const
{
    // 15 for the icon, 6 of padding on both sides and 1 of border on both: 29 each way.
    return {iconBox + 2 * padding + 2, iconBox + 2 * padding + 2};
}

void IconButton::setShowsState(bool shows)
{
    if (shows == m_showsState)
        return;
    m_showsState = shows;
    update();
}

void IconButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Half a pixel in, a pen of width 1 covers whole pixels and stays crisp.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QColor brand(m_face.controlRing);
    p.setPen(QPen(QColor(0, 0, 0, 60), 1));
    p.setBrush(QColor(m_face.control));
    p.drawRoundedRect(box, 5, 5);
    if (m_showsState && isChecked()) {
        // The pen is 2 wide, so the box moves in another half pixel: centred on 1, the stroke
        // covers 0 to 2 and is not clipped.
        p.setPen(QPen(brand, 2));
        p.setBrush(QColor(brand.red(), brand.green(), brand.blue(), 64));
        p.drawRoundedRect(box.adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    }
    // Feedback: a light wash on hover, a deeper one while pressed.
    if (isDown() || m_hovered) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(brand.red(), brand.green(), brand.blue(), isDown() ? 46 : 18));
        p.drawRoundedRect(box, 5, 5);
    }
    // Inset, with white on both sides: at the edge it would run into the brand-coloured screen around it.
    FocusRing::paintFor(*this, p, QRectF(rect()).adjusted(3, 3, -3, -3), 3, brand);
    // In a button of 29 the icon starts at 7. It is drawn last, so that no wash dulls it.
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
