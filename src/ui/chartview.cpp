/*
 * Keeps a chart's cells and the index of the current one, and turns mouse and keyboard input into
 * moves of that index. Subclasses supply the cell rectangles, the key steps and the painting; hit
 * testing and the focus frame rest on the same cellRect(). setCells() and setCurrent() are where
 * the index changes, and both finish with describe(), which tells screen readers and listeners,
 * and a repaint.
 */
#include "chartview.h"

#include "accessibility.h"
#include "grouped.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QPainter>
#include <QToolTip>

#include <algorithm>
#include <cmath>

namespace klb {

ChartView::ChartView(const ColorScheme& scheme, const QString& name, QWidget* parent)
    : QWidget(parent)
    , m_scheme(scheme)
{
    setAccessibleName(name);
    // A chart to a screen reader, which then reads its summary and the cell the arrows are on.
    Accessibility::setRole(this, QAccessible::Chart);
    setFocusPolicy(Qt::StrongFocus);
    // Without tracking, move events come only while a button is held, and hovering would not
    // select a cell.
    setMouseTracking(true);
}

void ChartView::setCells(std::vector<Cell> cells, const QString& summary, int newest)
{
    // Must be worked out before m_newest is replaced; a chart that had no current cell counts as
    // being on the newest.
    const bool onNewest = m_current < 0 || m_current == m_newest;
    m_cells = std::move(cells);
    m_summary = summary;
    const int last = int(m_cells.size()) - 1;
    // A negative newest means the last cell, and one too large is cut to it: with 24 cells, 14
    // stays 14 and 30 becomes 23.
    m_newest = m_cells.empty() ? -1 : newest < 0 ? last : std::min(newest, last);
    // Stays on the newest cell unless walked away from it.
    m_current = m_cells.empty() ? -1 : onNewest ? m_newest : std::min(m_current, last);
    describe();
    update();
}

// An index past either end stops at that end, so walking left from the first cell changes nothing
// and emits nothing.
void ChartView::setCurrent(int index)
{
    index = std::clamp(index, 0, int(m_cells.size()) - 1);
    if (index == m_current)
        return;
    m_current = index;
    describe();
    update();
}

QString ChartView::currentText() const
{
    if (m_current < 0)
        return {};
    const Cell& cell = m_cells[std::size_t(m_current)];
    return tr("%1: %2 次").arg(cell.label, grouped(cell.knocks));
}

// Zero for an empty or all-zero chart, so callers must check before dividing by it.
qint64 ChartView::maximum() const
{
    qint64 most = 0;
    for (const Cell& cell : m_cells)
        most = std::max(most, cell.knocks);
    return most;
}

// Blends each channel linearly and ignores alpha: from 100 to 200 at t = 0.25 gives 125. t is
// expected between 0 and 1.
QColor ChartView::mix(QRgb from, QRgb to, double t)
{
    const auto channel = [t](int a, int b) { return int(std::lround(a + (b - a) * t)); };
    return QColor(channel(qRed(from), qRed(to)), channel(qGreen(from), qGreen(to)), channel(qBlue(from), qBlue(to)));
}

void ChartView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintCells(p);
    // The focus frame and the outline of the current cell come after the cells, so they lie on
    // top.
    if (!hasFocus())
        return;
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(m_scheme.primary), 2));
    p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
    if (m_current >= 0) {
        p.setPen(QPen(QColor(m_scheme.onSurface), 2));
        p.drawRect(cellRect(m_current).adjusted(-1, -1, 1, 1));
    }
}

void ChartView::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    // Alt and Ctrl combinations are left to others. An empty chart has nothing to walk to, and the
    // clamp in setCurrent() needs at least one cell.
    if (m_cells.empty() || event->modifiers() & (Qt::AltModifier | Qt::ControlModifier)) {
        QWidget::keyPressEvent(event);
        return;
    }
    if (key == Qt::Key_Home || key == Qt::Key_End) {
        setCurrent(key == Qt::Key_Home ? 0 : int(m_cells.size()) - 1);
        return;
    }
    if (const int delta = step(key)) {
        setCurrent(m_current + delta);
        return;
    }
    QWidget::keyPressEvent(event);
}

void ChartView::mouseMoveEvent(QMouseEvent* event)
{
    const int index = cellAt(event->position());
    // In the gaps between cells the last one stays current.
    if (index < 0)
        return;
    setCurrent(index);
    QToolTip::showText(event->globalPosition().toPoint(), currentText(), this);
}

void ChartView::mousePressEvent(QMouseEvent* event)
{
    mouseMoveEvent(event);
}

void ChartView::focusInEvent(QFocusEvent* event)
{
    QWidget::focusInEvent(event);
    // Tells the description again as the focus arrives, so a screen reader gets the cell the
    // arrows will start from.
    describe();
}

void ChartView::focusOutEvent(QFocusEvent* event)
{
    QWidget::focusOutEvent(event);
    update();
}

int ChartView::cellAt(QPointF point) const
{
    for (int i = 0; i < int(m_cells.size()); ++i) {
        if (cellRect(i).contains(point))
            return i;
    }
    return -1;
}

void ChartView::describe()
{
    const QString text = currentText();
    setAccessibleDescription(text.isEmpty() ? m_summary : m_summary + tr("。当前 ") + text);
    // Sent after the new description is set, since a reader may fetch it on receiving the event.
    QAccessibleEvent changed(this, QAccessible::DescriptionChanged);
    QAccessible::updateAccessibility(&changed);
    emit currentChanged(text);
}

} // namespace klb
