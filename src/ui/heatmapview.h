#pragma once

#include "chartview.h"
#include "recordtally.h"

#include <QList>

#include <array>
#include <vector>

namespace klb {

// The last year as a calendar: one column per week, Monday at the top, each
// day in one of five steps (none, then four by the year's own quartiles of
// its days with knocks, so one great day cannot pale the rest); the months
// above their columns, 一 三 五 beside their rows and a legend below that
// gives each step's range. Left and right walk by week, up and down by day.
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

    // The highest count of steps 1 to 3 (step 4 runs to most); a step with no
    // day in it has the bound of the one before.
    struct Steps {
        std::array<qint64, 3> upTo{};
        qint64 most = 0;
    };

    void setRecord(const RecordTally& tally, QDate today);
    // From each day's knocks, the days without any included or not.
    static Steps stepsOf(std::vector<qint64> days);
    // 0 for a day without knocks, else 1 to 4.
    static int level(qint64 knocks, const Steps& steps);
    // "1–12", "13", "≥ 96": the knocks a step stands for; empty for a step no day is in.
    static QString rangeText(int step, const Steps& steps);

    QSize sizeHint() const override;

    // As drawn at the present size.
    QList<Label> monthLabels() const;
    QList<Label> weekdayLabels() const;
    // Each step that holds a day: its swatch (no text) and its range, "无" for none.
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
    Steps m_steps;
};

} // namespace klb
