/*
 * Paints a rounded card in a colour worked out when the scheme is set, not on each repaint, and
 * stops mouse presses there.
 */
#include "dialogcard.h"

#include <QMouseEvent>
#include <QPainter>

namespace klb {

namespace {

// Moves each channel from surface towards tint by amount: at 0.11 a channel of 255 with a tint of
// 55 becomes 255 - 200 * 0.11 = 233. The result is opaque.
QColor tinted(QRgb surface, QRgb tint, double amount)
{
    const QColor s(surface), t(tint);
    return QColor::fromRgbF(float(s.redF() + (t.redF() - s.redF()) * amount),
                            float(s.greenF() + (t.greenF() - s.greenF()) * amount),
                            float(s.blueF() + (t.blueF() - s.blueF()) * amount));
}

} // namespace

DialogCard::DialogCard(const ColorScheme& scheme, QWidget* parent)
    : QWidget(parent)
    , m_colour(tinted(scheme.surface, scheme.primary, 0.11))
{
}

void DialogCard::setScheme(const ColorScheme& scheme)
{
    m_colour = tinted(scheme.surface, scheme.primary, 0.11);
    update();
}

void DialogCard::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_colour);
    p.drawRoundedRect(QRectF(rect()), 28, 28);
}

// Clicks on the card must not reach the scrim.
void DialogCard::mousePressEvent(QMouseEvent* event)
{
    event->accept();
}

} // namespace klb
