/*
 * Styles a frameless text button from one primary colour, which setPrimary puts into the style
 * sheet and keeps in m_ring for paintEvent to draw the focus ring with.
 */
#include "dialogbutton.h"

#include "focusring.h"

#include <QPainter>

namespace klb {

DialogButton::DialogButton(const QString& text, QWidget* parent)
    : QPushButton(text, parent)
{
}

void DialogButton::setPrimary(QColor primary)
{
    m_ring = primary;
    // Each arg() fills the lowest-numbered marker left, wherever it occurs, so %2 to %4 serve both
    // the hover and the pressed rule.
    setStyleSheet(QStringLiteral("QPushButton { color: %1; background: transparent; border: none;"
                                 " border-radius: 20px; padding: 10px 12px; min-height: 20px; }"
                                 "QPushButton:hover { background: rgba(%2, %3, %4, 20); }"
                                 "QPushButton:pressed { background: rgba(%2, %3, %4, 41); }"
                                 "QPushButton:focus { outline: none; }")
                      .arg(primary.name())
                      .arg(primary.red())
                      .arg(primary.green())
                      .arg(primary.blue()));
    update();
}

void DialogButton::paintEvent(QPaintEvent* event)
{
    QPushButton::paintEvent(event);
    QPainter p(this);
    // Drawn after the base class so that the ring lies on top; 20 repeats the style sheet's
    // border-radius.
    FocusRing::paintFor(*this, p, QRectF(rect()), 20, m_ring);
}

} // namespace klb
