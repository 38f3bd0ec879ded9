/*
 * Draws daily knock counts as a grid with a column for each week, coloured in four steps that
 * adapt to the record. setRecord fills the cells and derives m_steps from them; level, rangeText
 * and the legend all read those same bounds, so colours and captions agree. The geometry starts
 * from pitch, the side of one square: grid centres the squares, and cells, labels and legend are
 * placed from it.
 */
#include "heatmapview.h"

#include "fonts.h"
#include "grouped.h"
#include "recordstats.h"

#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>

#include <algorithm>

namespace klb {

namespace {
constexpr double gap = 1.5;
// The bands around the grid: month names above, weekdays to the left, the legend below.
constexpr double topBand = 14;
constexpr double leftBand = 14;
constexpr double bottomBand = 16;
constexpr int labelSize = 10;
// A month's name needs this many columns before the next one's.
constexpr int monthColumns = 3;

QFont labelFont()
{
    return Fonts::ui(labelSize);
}
} // namespace

HeatmapView::HeatmapView(const ColorScheme& scheme, QWidget* parent)
    : ChartView(scheme, tr("近一年热力图"), parent)
{
    setObjectName(QStringLiteral("heatmap"));
    setMinimumHeight(int(60 + topBand + bottomBand));
}

void HeatmapView::setRecord(const RecordTally& tally, QDate today)
{
    // Goes back weeks - 1 whole weeks from the start of this one, so the last column is the
    // current week and ends at today. Starting on a week's first day is what lets cellRect turn an
    // index into column and row.
    const QDate first = RecordStats::weekStart(today).addDays(qint64{-7} * (weeks - 1));
    m_first = first;
    std::vector<Cell> cells;
    std::vector<qint64> days;
    qint64 total = 0;
    int active = 0;
    for (QDate day = first; day <= today; day = day.addDays(1)) {
        const qint64 knocks = tally.on(day);
        total += knocks;
        active += knocks > 0;
        cells.push_back({day.toString(Qt::ISODate), knocks});
        days.push_back(knocks);
    }
    // Must come before the ranges are made, which read m_steps.
    m_steps = stepsOf(std::move(days));
    QStringList ranges;
    for (int step = 1; step <= 4; ++step)
        if (const QString range = rangeText(step, m_steps); !range.isEmpty())
            ranges << range;
    QString summary =
        tr("从 %1 到 %2 共 %3 次，%4 天有记录")
            .arg(first.toString(Qt::ISODate), today.toString(Qt::ISODate), grouped(total), QString::number(active));
    // What a screen reader cannot see of the legend.
    if (!ranges.isEmpty())
        summary += tr("；颜色由浅到深：%1 次").arg(ranges.join(tr("、")));
    setCells(std::move(cells), summary);
}

// Sets the bounds by rank, not by size, so that one very busy day does not push all the others
// into the palest step. Days without knocks are left out, as they have a colour of their own.
HeatmapView::Steps HeatmapView::stepsOf(std::vector<qint64> days)
{
    days.erase(std::remove_if(days.begin(), days.end(), [](qint64 knocks) { return knocks <= 0; }), days.end());
    Steps steps;
    if (days.empty())
        return steps;
    std::sort(days.begin(), days.end());
    // The day at the end of each quarter of the days with knocks.
    const std::size_t n = days.size();
    for (std::size_t quarter = 1; quarter <= 3; ++quarter)
        steps.upTo[quarter - 1] = days[(quarter * n + 3) / 4 - 1];
    steps.most = days.back();
    return steps;
}

// The bounds are inclusive: with 3, 8 and 20, a day of 3 is step 1, 4 is step 2, 20 is step 3 and
// 21 is step 4.
int HeatmapView::level(qint64 knocks, const Steps& steps)
{
    if (knocks <= 0)
        return 0;
    int step = 1;
    while (step < 4 && knocks > steps.upTo[std::size_t(step - 1)])
        ++step;
    return step;
}

QString HeatmapView::rangeText(int step, const Steps& steps)
{
    if (step <= 0)
        return tr("无");
    if (steps.most <= 0 || step > 4)
        return {};
    // Each step starts one above the previous bound. With 3, 8 and 20 and a most of 50, the ranges
    // are 1–3, 4–8, 9–20 and 21–50.
    const qint64 from = step == 1 ? 1 : steps.upTo[std::size_t(step - 2)] + 1;
    const qint64 to = step == 4 ? steps.most : steps.upTo[std::size_t(step - 1)];
    // Equal bounds leave a step empty: with 5, 5 and 9, step 2 would run from 6 to 5. level never
    // returns such a step, so the legend can leave it out.
    if (from > to)
        return {};
    if (from == to)
        return grouped(from);
    return grouped(from) + QStringLiteral("–") + grouped(to);
}

QSize HeatmapView::sizeHint() const
{
    return {int(weeks * 8 + leftBand), int(7 * 8 + 4 + topBand + bottomBand)};
}

double HeatmapView::pitch() const
{
    // The tighter direction decides, which keeps the cells square. At the hinted height of 90 the
    // rows allow (90 - 4 - 14 - 16) / 7 = 8 px.
    return std::min((width() - 4.0 - leftBand) / weeks, (height() - 4.0 - topBand - bottomBand) / 7);
}

QRectF HeatmapView::grid() const
{
    const double size = pitch();
    const double left = leftBand + (width() - leftBand - size * weeks) / 2;
    const double top = topBand + (height() - topBand - bottomBand - size * 7) / 2;
    return {left, top, size * weeks, size * 7};
}

QList<HeatmapView::Label> HeatmapView::monthLabels() const
{
    QList<Label> out;
    if (!m_first.isValid())
        return out;
    const QRectF area = grid();
    const double size = pitch();
    // Lets the very first column carry a name: 0 - (-3) is not less than 3.
    int last = -monthColumns;
    for (int week = 0; week < weeks; ++week) {
        const QDate monday = m_first.addDays(qint64{7} * week);
        // The column that holds a month's first day carries its name.
        const QDate sunday = monday.addDays(6);
        // A week whose last day is the 1st to the 7th contains the 1st. One from 29 January to 4
        // February is thus named after February, the month of its last day.
        if (sunday.day() > 7 || week - last < monthColumns)
            continue;
        const QString text = tr("%1月").arg(sunday.month());
        const QRectF rect(area.left() + week * size, area.top() - topBand,
                          QFontMetricsF(labelFont()).horizontalAdvance(text), topBand);
        // Near the right edge a name has no room.
        if (rect.right() > width())
            continue;
        last = week;
        out.append({text, week, rect});
    }
    return out;
}

QList<HeatmapView::Label> HeatmapView::weekdayLabels() const
{
    const QRectF area = grid();
    const double size = pitch();
    QList<Label> out;
    for (const auto& [row, text] : {std::pair{0, tr("一")}, std::pair{2, tr("三")}, std::pair{4, tr("五")}})
        out.append(
            {text, row,
             QRectF(area.left() - leftBand, area.top() + row * size + (size - topBand) / 2, leftBand - 2, topBand)});
    return out;
}

// Lays the entries out from x = 0 and shifts them all at the end, once the total width is known.
// Each step gives two: a swatch, marked by its empty text, and its caption.
QList<HeatmapView::Label> HeatmapView::legend() const
{
    const QRectF area = grid();
    const QFontMetricsF metrics(labelFont());
    const double swatch = std::max(6.0, pitch() - gap);
    const double top = area.bottom() + 3;
    QList<Label> out;
    double x = 0;
    for (int step = 0; step <= 4; ++step) {
        const QString text = rangeText(step, m_steps);
        if (text.isEmpty())
            continue;
        out.append({QString(), step, QRectF(x, top + (bottomBand - 3 - swatch) / 2, swatch, swatch)});
        x += swatch + 3;
        const double width = metrics.horizontalAdvance(text);
        out.append({text, step, QRectF(x, top, width, bottomBand - 3)});
        x += width + 8;
    }
    // Right-aligned under the grid: ■ 无  ■ 1–12  ■ 13–40 …
    const double shift = area.right() - (x - 8);
    for (Label& item : out)
        item.rect.translate(shift, 0);
    return out;
}

QRectF HeatmapView::cellRect(int index) const
{
    const double size = pitch();
    const double left = grid().left();
    const double top = grid().top();
    // A column a week, a row a day.
    const int week = index / 7;
    const int day = index % 7;
    return {left + week * size + gap / 2, top + day * size + gap / 2, size - gap, size - gap};
}

// The distance in cells for an arrow key: sideways by a week, up or down by a day, and 0 for other
// keys.
int HeatmapView::step(int key) const
{
    switch (key) {
    case Qt::Key_Left:
        return -7;
    case Qt::Key_Right:
        return 7;
    case Qt::Key_Up:
        return -1;
    case Qt::Key_Down:
        return 1;
    default:
        return 0;
    }
}

QColor HeatmapView::stepColour(int step) const
{
    // The first step starts well away from the colour of a day without knocks, which is of the same tone as
    // the container colour.
    return step == 0 ? QColor(scheme().surfaceVariant)
                     : mix(scheme().primaryContainer, scheme().primary, 0.4 + 0.6 * (step - 1) / 3.0);
}

void HeatmapView::paintCells(QPainter& p)
{
    p.setPen(Qt::NoPen);
    for (int i = 0; i < int(cells().size()); ++i) {
        p.setBrush(stepColour(level(cells()[std::size_t(i)].knocks, m_steps)));
        p.drawRoundedRect(cellRect(i), 1, 1);
    }
    p.setFont(labelFont());
    p.setPen(QColor(scheme().onSurfaceVariant));
    for (const Label& label : monthLabels())
        p.drawText(label.rect, Qt::AlignLeft | Qt::AlignVCenter, label.text);
    for (const Label& label : weekdayLabels())
        p.drawText(label.rect, Qt::AlignRight | Qt::AlignVCenter, label.text);
    for (const Label& item : legend()) {
        if (item.text.isEmpty()) {
            p.setPen(Qt::NoPen);
            p.setBrush(stepColour(item.at));
            p.drawRoundedRect(item.rect, 1, 1);
        } else {
            // Set again for each caption, since the swatch before it switched the pen off.
            p.setPen(QColor(scheme().onSurfaceVariant));
            p.drawText(item.rect, Qt::AlignLeft | Qt::AlignVCenter, item.text);
        }
    }
}

} // namespace klb
