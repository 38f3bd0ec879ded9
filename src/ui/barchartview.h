#pragma once

#include "chartview.h"
#include "recordtally.h"

namespace klb {

// Bars from the left: the last 30 days up to today, or the 24 hours of the
// day over the whole record. Left and right walk from bar to bar.
class BarChartView final : public ChartView {
    Q_OBJECT

public:
    enum class Span { lastThirtyDays, hoursOfDay };

    BarChartView(const ColorScheme& scheme, Span span, QWidget* parent = nullptr);

    void setRecord(const RecordTally& tally, QDate today);

    QSize sizeHint() const override;

protected:
    QRectF cellRect(int index) const override;
    int step(int key) const override;
    void paintCells(QPainter& painter) override;

private:
    QRectF plot() const;

    const Span m_span;
    QStringList m_axis; // first, middle and last label under the bars
};

} // namespace klb
