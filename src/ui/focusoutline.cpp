/*
 * Gives each control a hidden overlay widget and shows it while the control holds a focus that
 * FocusRing wants shown. Focus changes and the control's own move, resize, show and hide events
 * all lead to follow, which works out visibility and place afresh.
 */
#include "focusoutline.h"

#include "focusring.h"

#include <QApplication>
#include <QEvent>
#include <QPainter>

namespace klb {

namespace {

bool focusable(const QWidget& widget)
{
    return (widget.focusPolicy() & Qt::TabFocus) != 0;
}

} // namespace

// Call it once for a given set of controls: another call would give each a second outline.
void FocusOutline::ringControlsIn(QWidget& area, const QColor& colour)
{
    for (QWidget* widget : area.findChildren<QWidget*>()) {
        if (!focusable(*widget) || qobject_cast<FocusOutline*>(widget))
            continue;
        bool part = false;
        // Looks for a focusable ancestor below area; if there is one, this widget is a part of
        // that control, whose outline serves both.
        for (QWidget* up = widget->parentWidget(); up && up != &area && !part; up = up->parentWidget())
            part = focusable(*up);
        if (!part && widget->parentWidget())
            new FocusOutline(area, *widget, colour);
    }
}

void FocusOutline::recolourIn(QWidget& area, const QColor& colour)
{
    for (FocusOutline* outline : area.findChildren<FocusOutline*>()) {
        outline->m_colour = colour;
        outline->update();
    }
}

FocusOutline::FocusOutline(QWidget& area, QWidget& control, const QColor& colour)
    : QWidget(&area)
    , m_control(&control)
    , m_colour(colour)
{
    setObjectName(control.objectName() + QStringLiteral("Outline"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    // An explicit hide keeps the outline from appearing along with its area.
    hide();
    control.installEventFilter(this);
    connect(qApp, &QApplication::focusChanged, this, &FocusOutline::follow);
}

bool FocusOutline::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::Hide:
        follow();
        break;
    default:
        break;
    }
    // The base class returns false, so the control still receives the event.
    return QWidget::eventFilter(watched, event);
}

void FocusOutline::follow()
{
    QWidget* focus = QApplication::focusWidget();
    // The focus may sit in an inner part, such as a spin box's line edit. m_control is null once
    // the control is destroyed, and the outline then stays hidden.
    const bool inControl = m_control && m_control->isVisible() && focus &&
                           (focus == m_control || m_control->isAncestorOf(focus)) && FocusRing::shown(*focus);
    if (!inControl) {
        hide();
        return;
    }
    // On the area itself: a control in a row of its own widget would clip the ring at the row's edges.
    const QRect inArea(m_control->mapTo(parentWidget(), QPoint()), m_control->size());
    // A 100 by 30 control at (10, 20) gets an outline of 108 by 38 at (6, 16).
    setGeometry(inArea.adjusted(-margin, -margin, margin, margin));
    raise();
    show();
    update();
}

void FocusOutline::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // The radius grows by the same margin as the rectangle: 4 + 4 = 8.
    FocusRing::paint(p, QRectF(rect()), 4 + margin, m_colour);
}

} // namespace klb
