#pragma once

#include "chartview.h"
#include "recordtally.h"

namespace klb {

// Bars from the left: the last 30 days up to today, or the 24 hours of the
// day over the whole record. Left and right walk from bar to bar; the current
// one (today, or the hour of now, until walked from) is drawn in the tertiary
// colour, and a swatch above the bars says which it is.
class BarChartView final : public ChartView {
    Q_OBJECT

public:
    enum class Span { lastThirtyDays, hoursOfDay };

    BarChartView(const ColorScheme& scheme, Span span, QWidget* parent = nullptr);

    // hour: the hour of now, where the hours start.
    void setRecord(const RecordTally& tally, QDate today, int hour = -1);
    // What the swatch says: "所选：今天", "所选：14 时".
    QString legend() const;

    QSize sizeHint() const override;

protected:
    QRectF cellRect(int index) const override;
    int step(int key) const override;
    void paintCells(QPainter& painter) override;

private:
    QRectF plot() const;

    const Span m_span;
    QDate m_today;
    QStringList m_axis; // first, middle and last label under the bars
};

} // namespace klb
