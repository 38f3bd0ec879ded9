#include "heatmapview.h"

#include "recordstats.h"

#include <QPainter>

namespace klb {

namespace {
constexpr double gap = 1.5;
} // namespace

HeatmapView::HeatmapView(const ColorScheme& scheme, QWidget* parent)
    : ChartView(scheme, QStringLiteral("近一年热力图"), parent)
{
    setObjectName(QStringLiteral("heatmap"));
    setMinimumHeight(60);
}

void HeatmapView::setRecord(const RecordTally& tally, QDate today)
{
    const QDate first = RecordStats::weekStart(today).addDays(qint64{-7} * (weeks - 1));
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
    if (knocks <= 0 || most <= 0)
        return 0;
    return 1 + int(std::min<qint64>(3, 4 * (knocks - 1) / most));
}

QSize HeatmapView::sizeHint() const
{
    return {weeks * 8, 7 * 8 + 4};
}

double HeatmapView::pitch() const
{
    return std::min((width() - 4.0) / weeks, (height() - 4.0) / 7);
}

QRectF HeatmapView::cellRect(int index) const
{
    const double size = pitch();
    const double left = (width() - size * weeks) / 2;
    const double top = (height() - size * 7) / 2;
    // A column a week, a row a day.
    const int week = index / 7;
    const int day = index % 7;
    return {left + week * size + gap / 2, top + day * size + gap / 2, size - gap, size - gap};
}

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

void HeatmapView::paintCells(QPainter& p)
{
    const qint64 most = maximum();
    p.setPen(Qt::NoPen);
    for (int i = 0; i < int(cells().size()); ++i) {
        const int step = level(cells()[std::size_t(i)].knocks, most);
        p.setBrush(step == 0 ? QColor(scheme().surfaceVariant)
                             : mix(scheme().primaryContainer, scheme().primary, (step - 1) / 3.0));
        p.drawRoundedRect(cellRect(i), 1, 1);
    }
}

} // namespace klb
