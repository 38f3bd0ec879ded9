#pragma once

#include <QColor>
#include <QPointer>
#include <QWidget>

namespace klb {

// FocusRing's ring around a control that does not draw one of its own (the
// style's check boxes, sliders, combo and spin boxes, line edits): a
// transparent sibling a few pixels larger, shown while the keyboard has put
// the focus in the control, so that the ring stands on what surrounds it.
class FocusOutline final : public QWidget {
    Q_OBJECT

public:
    // Two pixels of the background between the ring and the control: apart from its frame too.
    static constexpr int margin = 4;

    // Rings every focusable control under area (a control's own focusable
    // parts, as a spin box's field, count as the control).
    static void ringControlsIn(QWidget& area, const QColor& colour);
    // The rings under area drawn in colour from now on (a change of scheme).
    static void recolourIn(QWidget& area, const QColor& colour);

private:
    FocusOutline(QWidget& area, QWidget& control, const QColor& colour);

    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void follow();

    QPointer<QWidget> m_control;
    QColor m_colour;
};

} // namespace klb
