/*
 * Turns a record tally into 30 daily or 24 hourly bars and paints them with a baseline, three axis
 * labels and a legend. setRecord() builds the cells and passes them to ChartView, which keeps the
 * current index and asks back for geometry, key steps and painting. plot() is the one source of
 * the bar area: cellRect() and the axis are both laid out from it, so the bars painted are also
 * the ones the mouse hits.
 */
#include "barchartview.h"

#include "fonts.h"
#include "grouped.h"

#include <QFontMetricsF>
#include <QPainter>

namespace klb {

namespace {
// Strips kept free below and above the bars; plot() takes both off the widget's height.
constexpr int axisHeight = 16;
constexpr int legendHeight = 18;
constexpr double gapShare = 0.25;
} // namespace

BarChartView::BarChartView(const ColorScheme& scheme, Span span, QWidget* parent)
    : ChartView(scheme, span == Span::lastThirtyDays ? tr("近 30 天柱状图") : tr("24 小时分布图"), parent)
    , m_span(span)
{
    setObjectName(span == Span::lastThirtyDays ? QStringLiteral("lastDays") : QStringLiteral("hours"));
    // At this height the bars still get 34 pixels: 80 less 6 + 18 above and 6 + 16 below.
    setMinimumHeight(80);
}

void BarChartView::setRecord(const RecordTally& tally, QDate today, int hour)
{
    // Kept because legend() works the dates out again from it.
    m_today = today;
    std::vector<Cell> cells;
    QString summary;
    if (m_span == Span::lastThirtyDays) {
        qint64 total = 0;
        // Both ends count, so 29 days back gives 30 cells with today last. For 2026-12-16 they
        // start at 2026-11-17, and the middle label reads 12/1.
        for (QDate day = today.addDays(-29); day <= today; day = day.addDays(1)) {
            cells.push_back({day.toString(Qt::ISODate), tally.on(day)});
            total += cells.back().knocks;
        }
        m_axis = {today.addDays(-29).toString(QStringLiteral("M/d")),
                  today.addDays(-15).toString(QStringLiteral("M/d")), tr("今天")};
        // The mean is over all 30 days, empty ones included: 45 knocks give 1.5.
        summary =
            tr("近 30 天共 %1 次，日均 %2 次")
                .arg(grouped(total), QLocale(QLocale::Chinese, QLocale::China).toString(double(total) / 30, 'f', 1));
    } else {
        int busiest = 0;
        // This hour hides the parameter of the same name inside the loop; the setCells() call at
        // the end uses the parameter again.
        for (int hour = 0; hour < 24; ++hour) {
            cells.push_back({tr("%1 时").arg(hour), tally.hours[std::size_t(hour)]});
            // Strictly greater, so the earliest hour wins a tie. With no knocks at all busiest
            // stays 0 and its zero count selects the "no record" summary.
            if (tally.hours[std::size_t(hour)] > tally.hours[std::size_t(busiest)])
                busiest = hour;
        }
        m_axis = {tr("0 时"), tr("12 时"), tr("23 时")};
        summary = tally.hours[std::size_t(busiest)] > 0 ? tr("各时段的功德，最多在 %1 时，共 %2 次")
                                                              .arg(busiest)
                                                              .arg(grouped(tally.hours[std::size_t(busiest)]))
                                                        : tr("各时段的功德，尚无记录");
    }
    // For days, -1 makes the last cell, today, the newest one. An hour left at -1 likewise falls
    // to the last cell, 23.
    setCells(std::move(cells), summary, m_span == Span::hoursOfDay ? hour : -1);
}

QSize BarChartView::sizeHint() const
{
    return {360, 110 + legendHeight};
}

QRectF BarChartView::plot() const
{
    return QRectF(rect()).adjusted(6, 6 + legendHeight, -6, -6 - axisHeight);
}

// Bars are scaled to the largest count: 50 where the most is 200 takes a quarter of the height. A
// bar is at least 2 pixels high, so an empty day can still be seen and pointed at. The guards keep
// an empty or all-zero chart from dividing by zero.
QRectF BarChartView::cellRect(int index) const
{
    const QRectF area = plot();
    const double slot = area.width() / double(std::max<std::size_t>(1, cells().size()));
    const qint64 most = maximum();
    const double share = most > 0 ? double(cells()[std::size_t(index)].knocks) / double(most) : 0.0;
    const double height = std::max(2.0, area.height() * share);
    return {area.left() + index * slot + slot * gapShare / 2, area.bottom() - height, slot * (1 - gapShare), height};
}

QString BarChartView::legend() const
{
    if (current() < 0)
        return {};
    if (m_span == Span::hoursOfDay)
        return tr("所选：") + cells()[std::size_t(current())].label;
    // Counts back from today, the last cell: of 30 cells, index 29 gives 0 days and index 0 gives
    // -29.
    const QDate day = m_today.addDays(current() - int(cells().size()) + 1);
    return tr("所选：") + (day == m_today ? tr("今天") : day.toString(QStringLiteral("M/d")));
}

// Zero tells ChartView that the key is not for the chart, and it passes the key on.
int BarChartView::step(int key) const
{
    return key == Qt::Key_Left ? -1 : key == Qt::Key_Right ? 1 : 0;
}

void BarChartView::paintCells(QPainter& p)
{
    p.setPen(Qt::NoPen);
    for (int i = 0; i < int(cells().size()); ++i) {
        // Being current outranks the count, so an empty current bar has the tertiary colour too.
        p.setBrush(QColor(i == current()                       ? scheme().tertiary
                          : cells()[std::size_t(i)].knocks > 0 ? scheme().primary
                                                               : scheme().surfaceVariant));
        p.drawRoundedRect(cellRect(i), 1.5, 1.5);
    }
    const QRectF area = plot();
    p.setPen(QPen(QColor(scheme().outlineVariant), 1));
    // The half pixel centres the one-pixel line on a pixel row instead of blurring it across two.
    p.drawLine(QPointF(area.left(), area.bottom() + 0.5), QPointF(area.right(), area.bottom() + 0.5));
    p.setFont(Fonts::ui(11));
    if (const QString said = legend(); !said.isEmpty()) {
        // At the right, above the bars: the swatch of the current bar's colour, then what it is.
        const QFontMetricsF metrics(p.font());
        const double textWidth = metrics.horizontalAdvance(said);
        const QRectF text(area.right() - textWidth, 4, textWidth, legendHeight - 4);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(scheme().tertiary));
        // The swatch is 10 wide and starts 14 left of the text, which leaves a gap of 4.
        p.drawRoundedRect(QRectF(text.left() - 14, text.center().y() - 5, 10, 10), 1.5, 1.5);
        p.setPen(QColor(scheme().onSurfaceVariant));
        p.drawText(text, Qt::AlignRight | Qt::AlignVCenter, said);
    }
    // The labels are empty until setRecord() has run, and indexing them would then be out of
    // range.
    if (m_axis.size() != 3)
        return;
    p.setPen(QColor(scheme().onSurfaceVariant));
    const QRectF axis(area.left(), area.bottom() + 2, area.width(), axisHeight);
    p.drawText(axis, Qt::AlignLeft | Qt::AlignVCenter, m_axis[0]);
    p.drawText(axis, Qt::AlignHCenter | Qt::AlignVCenter, m_axis[1]);
    p.drawText(axis, Qt::AlignRight | Qt::AlignVCenter, m_axis[2]);
}

} // namespace klb
