/*
 * Lays the days out as a grid of weeks and draws it with its labels and legend. setRecord() makes
 * one cell a day, oldest first, and hands them to the ChartView base; from then on index / 7 is
 * the column and index % 7 the row, on which cellRect() and step() both rely. All positions come
 * from pitch() and grid(), worked out from the present size at each call, so a resize leaves
 * nothing stale.
 */
#include "heatmapview.h"

#include "fonts.h"
#include "recordstats.h"

#include <QFontMetricsF>
#include <QPainter>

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
    : ChartView(scheme, QStringLiteral("近一年热力图"), parent)
{
    setObjectName(QStringLiteral("heatmap"));
    // The 60 is seven rows of 8 px and the 4 px that pitch() keeps free.
    setMinimumHeight(int(60 + topBand + bottomBand));
}

void HeatmapView::setRecord(const RecordTally& tally, QDate today)
{
    // The first cell has to be a week's first day, or the rows would not match the weekdays. Going
    // back 52 weeks from this week's start gives 53 columns, the last one filled only as far as
    // today: on a Wednesday that makes 52 * 7 + 3 = 367 cells.
    const QDate first = RecordStats::weekStart(today).addDays(qint64{-7} * (weeks - 1));
    m_first = first;
    std::vector<Cell> cells;
    qint64 total = 0;
    int active = 0;
    for (QDate day = first; day <= today; day = day.addDays(1)) {
        const qint64 knocks = tally.on(day);
        total += knocks;
        active += knocks > 0;
        cells.push_back({day.toString(Qt::ISODate), knocks});
    }
    setCells(std::move(cells), QStringLiteral("从 %1 到 %2 共 %3 次，%4 天有记录")
                                   .arg(first.toString(Qt::ISODate), today.toString(Qt::ISODate))
                                   .arg(total)
                                   .arg(active));
}

int HeatmapView::level(qint64 knocks, qint64 most)
{
    // This also keeps the division below from a zero most.
    if (knocks <= 0 || most <= 0)
        return 0;
    // Integer division cuts 1 to most into four steps. With most at 8, 1 and 2 knocks give level
    // 1, 3 and 4 give 2, 5 and 6 give 3, 7 and 8 give 4. The min holds a count above most at level
    // 4.
    return 1 + int(std::min<qint64>(3, 4 * (knocks - 1) / most));
}

QSize HeatmapView::sizeHint() const
{
    return {int(weeks * 8 + leftBand), int(7 * 8 + 4 + topBand + bottomBand)};
}

double HeatmapView::pitch() const
{
    // Cells are square, so the tighter direction decides. At the size hint of 438 × 90 the width
    // allows 420 / 53, about 7.9, and the height 56 / 7 = 8, so the pitch is about 7.9.
    return std::min((width() - 4.0 - leftBand) / weeks, (height() - 4.0 - topBand - bottomBand) / 7);
}

QRectF HeatmapView::grid() const
{
    const double size = pitch();
    // The direction that did not decide the pitch has space left over; half of it goes on each
    // side, within what the bands leave free.
    const double left = leftBand + (width() - leftBand - size * weeks) / 2;
    const double top = topBand + (height() - topBand - bottomBand - size * 7) / 2;
    return {left, top, size * weeks, size * 7};
}

QList<HeatmapView::Label> HeatmapView::monthLabels() const
{
    QList<Label> out;
    // Until setRecord() has run there is no first day to count from.
    if (!m_first.isValid())
        return out;
    const QRectF area = grid();
    const double size = pitch();
    // Lets column 0 pass the distance test below: 0 - (-3) is 3.
    int last = -monthColumns;
    for (int week = 0; week < weeks; ++week) {
        const QDate monday = m_first.addDays(qint64{7} * week);
        // The column that holds a month's first day carries its name.
        const QDate sunday = monday.addDays(6);
        // A Sunday on day 1 to 7 means that its month began in this week. With Sunday the 3rd, the
        // 1st was the Friday before it.
        if (sunday.day() > 7 || week - last < monthColumns)
            continue;
        const QString text = QStringLiteral("%1月").arg(sunday.month());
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
    // Each box is topBand high whatever the pitch, and centred on its row: with 8 px cells it
    // begins (8 - 14) / 2 = -3, so 3 px above the row.
    const QRectF area = grid();
    const double size = pitch();
    QList<Label> out;
    for (const auto& [row, text] : {std::pair{0, u"一"}, std::pair{2, u"三"}, std::pair{4, u"五"}})
        out.append(
            {QString::fromUtf16(text), row,
             QRectF(area.left() - leftBand, area.top() + row * size + (size - topBand) / 2, leftBand - 2, topBand)});
    return out;
}

QList<HeatmapView::Label> HeatmapView::legend() const
{
    const QRectF area = grid();
    const QFontMetricsF metrics(labelFont());
    // As large as a day's cell, but at least 6 px so that the colours can still be told apart in a
    // small view.
    const double swatch = std::max(6.0, pitch() - gap);
    const double top = area.bottom() + 3;
    const double more = metrics.horizontalAdvance(QStringLiteral("多"));
    const double less = metrics.horizontalAdvance(QStringLiteral("少"));
    // Right-aligned under the grid: 少 ■■■■■ 多
    double x = area.right() - more - 4 - 5 * (swatch + 2) - less - 2;
    QList<Label> out;
    out.append({QStringLiteral("少"), -1, QRectF(x, top, less, bottomBand - 3)});
    x += less + 4;
    for (int step = 0; step < 5; ++step) {
        out.append({QString(), step, QRectF(x, top + (bottomBand - 3 - swatch) / 2, swatch, swatch)});
        x += swatch + 2;
    }
    // x now lies the width of this label plus 2 left of the grid's edge, so the label ends flush
    // with it. The sum that x started from must change along with the advances in between.
    out.append({QStringLiteral("多"), 5, QRectF(x + 2, top, more, bottomBand - 3)});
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
    // Half the gap goes on each side, which leaves 1.5 px between neighbours: a pitch of 8 gives
    // cells of 6.5 px.
    return {left + week * size + gap / 2, top + day * size + gap / 2, size - gap, size - gap};
}

int HeatmapView::step(int key) const
{
    // Moves are differences of index, so a week is 7 and a day is 1.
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
    // Steps 1 to 4 give mix() the weights 0, 1/3, 2/3 and 1. Dividing by 3.0 matters, since 3
    // would cut the fractions to 0.
    return step == 0 ? QColor(scheme().surfaceVariant)
                     : mix(scheme().primaryContainer, scheme().primary, (step - 1) / 3.0);
}

void HeatmapView::paintCells(QPainter& p)
{
    const qint64 most = maximum();
    p.setPen(Qt::NoPen);
    for (int i = 0; i < int(cells().size()); ++i) {
        p.setBrush(stepColour(level(cells()[std::size_t(i)].knocks, most)));
        p.drawRoundedRect(cellRect(i), 1, 1);
    }
    p.setFont(labelFont());
    // The cells were drawn without a pen, and text takes its colour from the pen.
    p.setPen(QColor(scheme().onSurfaceVariant));
    for (const Label& label : monthLabels())
        p.drawText(label.rect, Qt::AlignLeft | Qt::AlignVCenter, label.text);
    for (const Label& label : weekdayLabels())
        p.drawText(label.rect, Qt::AlignRight | Qt::AlignVCenter, label.text);
    for (const Label& item : legend()) {
        // An empty text marks a swatch, whose at is the step to colour. Swatches and words share
        // the list, so each sets the pen it needs.
        if (item.text.isEmpty()) {
            p.setPen(Qt::NoPen);
            p.setBrush(stepColour(item.at));
            p.drawRoundedRect(item.rect, 1, 1);
        } else {
            p.setPen(QColor(scheme().onSurfaceVariant));
            p.drawText(item.rect, Qt::AlignLeft | Qt::AlignVCenter, item.text);
        }
    }
}

} // namespace klb
