#pragma once

#include "chartview.h"
#include "recordtally.h"

namespace klb {

// The last year as a calendar: one column per week, Monday at the top, each
// day in one of five steps of intensity. Left and right walk by week, up and
// down by day.
class HeatmapView final : public ChartView {
    Q_OBJECT

public:
    static constexpr int weeks = 53;

    explicit HeatmapView(const ColorScheme& scheme, QWidget* parent = nullptr);

    void setRecord(const RecordTally& tally, QDate today);
    // 0 for a day without knocks, else 1 to 4 by its share of the busiest day.
    static int level(qint64 knocks, qint64 most);

    QSize sizeHint() const override;

protected:
    QRectF cellRect(int index) const override;
    int step(int key) const override;
    void paintCells(QPainter& painter) override;

private:
    double pitch() const;
};

} // namespace klb
