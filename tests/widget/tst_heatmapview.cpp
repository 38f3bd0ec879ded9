/*
 * Checks where the heat map puts its month names, weekday names and legend, and that hovering a
 * day still tells its count. A test builds a view 368 wide at its hinted height, gives it a tally
 * and a fixed today, then compares the labels with the rectangles dayRect() returns. Days are
 * numbered down the columns, seven to a column from Monday, so column c and row r is day c * 7 +
 * r.
 */
#include "heatmapview.h"
#include "myapp.h"

#include <QTest>

using namespace klb;

class TestHeatmapView final : public QObject {
    Q_OBJECT

private slots:
    void monthsOverTheirColumns_data();
    void monthsOverTheirColumns();
    void weekdaysAndLegend();
    void hoverStillReadsTheDay();
};

void TestHeatmapView::monthsOverTheirColumns_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<QStringList>("months");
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
    view.setRecord({}, today);
    QStringList texts;
    QList<int> at;
    for (const HeatmapView::Label& label : view.monthLabels()) {
        texts << label.text;
        at << label.at;
        // Over the column's first cell, above the grid.
        QCOMPARE(label.rect.left(), view.dayRect(label.at * 7).left() - 0.75);
        QVERIFY(label.rect.bottom() <= view.dayRect(0).top());
        QVERIFY(label.rect.top() >= 0);
    }
    // The lists are compared whole after the loop, so a missing, extra or misplaced month fails
    // here even though the loop checks just the labels it is given.
    QCOMPARE(texts, months);
    QCOMPARE(at, columns);
    // Each column holds the month's first day.
    for (int i = 0; i < at.size(); ++i) {
        // Goes back to today's Monday, then one week for each column between at[i] and the last,
        // which holds today. For Wednesday 2026-12-16 that Monday is the 14th; column 50 is two
        // before the last, so its Monday is 30 November.
        const QDate monday =
            today.addDays(1 - today.dayOfWeek()).addDays(qint64{-7} * (HeatmapView::weeks - 1 - at[i]));
        // A week holds the first of a month exactly when its Sunday is the 1st to the 7th: after
        // Monday 30 November the Sunday is 6 December, and 6 passes.
        QVERIFY(monday.addDays(6).day() <= 7);
    }
}

void TestHeatmapView::weekdaysAndLegend()
{
    const ColorScheme scheme = MyApp::theme();
    HeatmapView view(scheme);
    view.resize(368, view.sizeHint().height());
    view.setRecord({}, QDate(2026, 12, 16));
    // For weekdays "at" is a row, 0 being Monday, where for months it is a column.
    const QList<HeatmapView::Label> days = view.weekdayLabels();
    QCOMPARE(days.size(), 3);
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
    QCOMPARE(legend.size(), 7);
    QCOMPARE(legend.first().text, QStringLiteral("少"));
    QCOMPARE(legend.last().text, QStringLiteral("多"));
    // Five entries numbered 0 to 4 stand between the two words, hence seven in all, running left
    // to right without overlap.
    for (int i = 1; i <= 5; ++i) {
        QCOMPARE(legend[i].at, i - 1);
        QVERIFY(legend[i].rect.left() > legend[i - 1].rect.right());
    }
    // Below the grid, inside the view.
    for (const HeatmapView::Label& item : legend) {
        // Day 6 is the first column's Sunday, in the bottom row, so its lower edge is the grid's.
        QVERIFY(item.rect.top() >= view.dayRect(6).bottom());
        QVERIFY(item.rect.bottom() <= view.height());
        QVERIFY(item.rect.right() <= view.width());
    }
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
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // 1 January 2026: column 2, Thursday's row.
    QTest::mouseMove(&view, view.dayRect(2 * 7 + 3).center().toPoint());
    // Polled while events are handled, as the move has to reach the view first. The 12 is the last
    // number given to the tally.
    QTRY_COMPARE(view.currentText(), QStringLiteral("2026-01-01: 12 次"));
}

QTEST_MAIN(TestHeatmapView)
#include "tst_heatmapview.moc"
