/*
 * Checks where the year's heat map puts its labels and how it grades knock counts into steps,
 * mostly from the rectangles the view reports and not from pixels. Tests hand the view a tally and
 * a fixed "today", which decides the last column, and then read its month labels, weekday labels
 * and legend. Cells are numbered column by column, so an index is week * 7 + weekday with Monday
 * as 0. The grading is also tested without a view through stepsOf() and level(), while one test
 * reads painted colours and one moves the mouse over a shown window.
 */
#include "heatmapview.h"
#include "myapp.h"

#include <QTest>

#include <cmath>

using namespace klb;

class TestHeatmapView final : public QObject {
    Q_OBJECT

private slots:
    void monthsOverTheirColumns_data();
    void monthsOverTheirColumns();
    void weekdaysAndLegend();
    void stepsFollowTheYear_data();
    void stepsFollowTheYear();
    void noKnocksIsUnlikeAnyKnock();
    void hoverStillReadsTheDay();
};

void TestHeatmapView::monthsOverTheirColumns_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QStringList>("months");
    // Columns count from 0, so January 2026 in the third column is 2 here.
    QTest::addColumn<QList<int>>("columns");
    // From Monday 2025-12-15: 1 January 2026 (a Thursday) is in the third column, 1 February (a
    // Sunday) in the seventh, and so on to 1 December (a Tuesday) in the 51st.
    QTest::newRow("2026") << QDate(2026, 12, 16) << QStringList{"1月", "2月", "3月", "4月",  "5月",  "6月",
                                                                "7月", "8月", "9月", "10月", "11月", "12月"}
                          << QList<int>{2, 6, 10, 15, 19, 24, 28, 32, 37, 41, 45, 50};
    // From Monday 2023-07-03: July's first was the Saturday before, and the last column's July has
    // no room for its name.
    QTest::newRow("a year to July 2024") << QDate(2024, 7, 1)
                                         << QStringList{"8月", "9月", "10月", "11月", "12月", "1月",
                                                        "2月", "3月", "4月",  "5月",  "6月"}
                                         << QList<int>{4, 8, 12, 17, 21, 26, 30, 34, 39, 43, 47};
}

void TestHeatmapView::monthsOverTheirColumns()
{
    QFETCH(QDate, today);
    QFETCH(QStringList, months);
    QFETCH(QList<int>, columns);
    const ColorScheme scheme = MyApp::theme();
    HeatmapView view(scheme);
    view.resize(368, view.sizeHint().height());
    // The tally is empty: the month names follow from the date alone.
    view.setRecord({}, today);
    QStringList texts;
    QList<int> at;
    for (const HeatmapView::Label& label : view.monthLabels()) {
        texts << label.text;
        // The label's column times 7 gives that column's Monday cell, the topmost one.
        at << label.at;
        // Over the column's first cell, above the grid.
        QCOMPARE(label.rect.left(), view.dayRect(label.at * 7).left() - 0.75);
        QVERIFY(label.rect.bottom() <= view.dayRect(0).top());
        QVERIFY(label.rect.top() >= 0);
    }
    QCOMPARE(texts, months);
    QCOMPARE(at, columns);
    // Each column holds the month's first day.
    for (int i = 0; i < at.size(); ++i) {
        // Goes back to this week's Monday, then one week for each column left of the last. For
        // today 2026-12-16 and column 2 that is 14 December less 50 weeks, Monday 2025-12-29.
        const QDate monday =
            today.addDays(1 - today.dayOfWeek()).addDays(qint64{-7} * (HeatmapView::weeks - 1 - at[i]));
        // A week holds the first of a month exactly when its Sunday is the 1st to the 7th. For
        // column 2 above, Sunday is 4 January.
        QVERIFY(monday.addDays(6).day() <= 7);
    }
}

void TestHeatmapView::weekdaysAndLegend()
{
    const ColorScheme scheme = MyApp::theme();
    HeatmapView view(scheme);
    view.resize(368, view.sizeHint().height());
    RecordTally tally;
    // Four days with four different counts, so each step holds one of them and the legend's bounds
    // can be told from the counts.
    for (const auto& [day, knocks] : {std::pair{1, 3}, {2, 40}, {3, 41}, {4, 12345}})
        tally.add(QDate(2026, 3, day), 9, knocks);
    view.setRecord(tally, QDate(2026, 12, 16));
    const QList<HeatmapView::Label> days = view.weekdayLabels();
    QCOMPARE(days.size(), 3);
    // Monday, Wednesday and Friday. The row number also serves as the index of that row's cell in
    // the first column.
    const QList<std::pair<QString, int>> expected{{"一", 0}, {"三", 2}, {"五", 4}};
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(days[i].text, expected[i].first);
        QCOMPARE(days[i].at, expected[i].second);
        // Left of the grid, level with its row.
        const QRectF cell = view.dayRect(days[i].at);
        QVERIFY(days[i].rect.right() <= cell.left());
        QVERIFY(days[i].rect.left() >= 0);
        QVERIFY(qAbs(days[i].rect.center().y() - cell.center().y()) < 0.01);
    }
    const QList<HeatmapView::Label> legend = view.legend();
    // A swatch, then what its step stands for.
    QStringList texts;
    // Entries come in pairs, swatch at i and its text at i + 1, both with the same step in at.
    // Going by two keeps i on the swatches.
    for (int i = 0; i < legend.size(); i += 2) {
        QVERIFY(legend[i].text.isEmpty());
        QCOMPARE(legend[i + 1].at, legend[i].at);
        QVERIFY(legend[i + 1].rect.left() > legend[i].rect.right());
        // The next swatch must start to the right of the text before it, or the pairs would
        // overlap.
        if (i > 0)
            QVERIFY(legend[i].rect.left() > legend[i - 1].rect.right());
        texts << legend[i + 1].text;
    }
    // Each step starts one above the end of the step before: 3 is followed by 4–40, then 41 alone,
    // then 42 upwards. A step of a single count is written without a range, and thousands are
    // grouped.
    QCOMPARE(texts, (QStringList{"无", "1–3", "4–40", "41", "42–12,345"}));
    // Below the grid, inside the view.
    for (const HeatmapView::Label& item : legend) {
        // Cell 6 is the first column's Sunday, the lowest row of the grid.
        QVERIFY(item.rect.top() >= view.dayRect(6).bottom());
        QVERIFY(item.rect.bottom() <= view.height());
        QVERIFY(item.rect.right() <= view.width());
    }
}

void TestHeatmapView::stepsFollowTheYear_data()
{
    QTest::addColumn<QList<qint64>>("days");
    QTest::addColumn<QList<int>>("levels");
    QTest::newRow("no knocks") << QList<qint64>{0, 0} << QList<int>{0, 0};
    // A lone count gets the lowest step, although it is also the year's highest.
    QTest::newRow("a single day") << QList<qint64>{0, 7} << QList<int>{0, 1};
    QTest::newRow("four days, a step each") << QList<qint64>{4, 1, 3, 2} << QList<int>{4, 1, 3, 2};
    // One day of 10 800 among days of 100 to 400: the rest keep their spread.
    QTest::newRow("one great day") << QList<qint64>{100, 200, 300, 400, 10800, 150, 250, 350, 0}
                                   << QList<int>{1, 2, 3, 4, 4, 1, 2, 3, 0};
    // Equal counts must share one step; splitting them would show a difference where there is
    // none.
    QTest::newRow("every day alike") << QList<qint64>{5, 5, 5, 0} << QList<int>{1, 1, 1, 0};
}

void TestHeatmapView::stepsFollowTheYear()
{
    QFETCH(QList<qint64>, days);
    QFETCH(QList<int>, levels);
    // The bounds come from the whole list, then each count is graded against them. In the row with
    // 10800, the eight counts above zero fall two to a step in order of size: 100 and 150 in step
    // 1, up to 400 and 10800 in step 4. Zero stays at 0.
    const HeatmapView::Steps steps = HeatmapView::stepsOf({days.begin(), days.end()});
    QList<int> got;
    for (qint64 knocks : days)
        got << HeatmapView::level(knocks, steps);
    QCOMPARE(got, levels);
}

void TestHeatmapView::noKnocksIsUnlikeAnyKnock()
{
    const ColorScheme scheme = MyApp::theme();
    HeatmapView view(scheme);
    view.resize(368, view.sizeHint().height());
    RecordTally tally;
    tally.add(QDate(2026, 12, 14), 9, 1);
    tally.add(QDate(2026, 12, 15), 9, 10800);
    view.setRecord(tally, QDate(2026, 12, 16));
    const QImage image = view.grab().toImage();
    // Relative luminance of the pixel at a cell's centre, from 0 for black to 1 for white. The
    // channels are made linear first, since stored sRGB values are not proportional to light.
    const auto luminance = [&](int index) {
        const QColor c = image.pixelColor(view.dayRect(index).center().toPoint());
        const auto linear = [](double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    // The last column: Monday 14 has one knock, Tuesday 15 the year's most, Wednesday 16 none.
    const int monday = (HeatmapView::weeks - 1) * 7;
    const double none = luminance(monday + 2);
    const double least = luminance(monday);
    // This is a contrast ratio with the empty cell on top, so it also fails if the empty cell is
    // the darker one. The ratio is printed on failure.
    QVERIFY2((none + 0.05) / (least + 0.05) >= 1.5, qPrintable(QString::number((none + 0.05) / (least + 0.05))));
    // More knocks must mean a darker cell, not merely a different one.
    QVERIFY(luminance(monday + 1) < least);
}

void TestHeatmapView::hoverStillReadsTheDay()
{
    const ColorScheme scheme = MyApp::theme();
    HeatmapView view(scheme);
    view.resize(368, view.sizeHint().height());
    RecordTally tally;
    tally.add(QDate(2026, 1, 1), 9, 12);
    view.setRecord(tally, QDate(2026, 12, 16));
    view.show();
    // The pointer is moved over a real window here, so the view has to be on the screen first.
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // 1 January 2026: column 2, Thursday's row.
    QTest::mouseMove(&view, view.dayRect(2 * 7 + 3).center().toPoint());
    // Polled, because the move may reach the view only once the event loop has run.
    QTRY_COMPARE(view.currentText(), QStringLiteral("2026-01-01: 12 次"));
}

QTEST_MAIN(TestHeatmapView)
#include "tst_heatmapview.moc"
