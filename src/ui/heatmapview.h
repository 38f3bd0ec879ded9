#pragma once

#include "chartview.h"
#include "recordtally.h"

#include <QList>

namespace klb {

// The last year as a calendar: one column per week, Monday at the top, each
// day in one of five steps of intensity; the months above their columns,
// 一 三 五 beside their rows and a legend of the steps below. Left and right
// walk by week, up and down by day.
class HeatmapView final : public ChartView {
    Q_OBJECT

public:
    static constexpr int weeks = 53;

    struct Label {
        QString text;
        int at = 0; // the column of a month, the row of a weekday
        QRectF rect;
    };

    explicit HeatmapView(const ColorScheme& scheme, QWidget* parent = nullptr);

    void setRecord(const RecordTally& tally, QDate today);
    // 0 for a day without knocks, else 1 to 4 by its share of the busiest day.
    static int level(qint64 knocks, qint64 most);

    QSize sizeHint() const override;

    // As drawn at the present size.
    QList<Label> monthLabels() const;
    QList<Label> weekdayLabels() const;
    // "少", the five steps, "多".
    QList<Label> legend() const;
    QRectF dayRect(int index) const { return cellRect(index); }

protected:
    QRectF cellRect(int index) const override;
    int step(int key) const override;
    void paintCells(QPainter& painter) override;

private:
    double pitch() const;
    QRectF grid() const;
    QColor stepColour(int step) const;

    QDate m_first;
};

} // namespace klb
