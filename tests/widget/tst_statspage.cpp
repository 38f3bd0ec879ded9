/*
 * Drives the statistics page inside a navigator, opened from the knock screen, and checks the
 * figures, charts, notices, buttons and daily goal it shows. Before a test or data row runs,
 * init() puts the same small practice record and a fixed "today" into a fake record; the test then
 * usually calls open(), pushes the page's route and reads the page through page(). Tests stand in
 * for the outside world by writing to the fake's day, hour, state or counts, and wait with QTRY
 * where the page follows later. cleanup() destroys the navigator, and the screens with it, before
 * the stores beneath are changed.
 */
#include "barchartview.h"
#include "consolecapture.h"
#include "csvtransfer.h"
#include "dialogoverlay.h"
#include "durablefile.h"
#include "fakes.h"
#include "heatmapview.h"
#include "homefixture.h"
#include "myapp.h"
#include "myhomepage.h"
#include "navigator.h"
#include "noticeoverlay.h"
#include "pooleduserfiles.h"
#include "preferencefile.h"
#include "preferencemeritstore.h"
#include "preferencestore.h"
#include "settings.h"
#include "statsfigures.h"
#include "statspage.h"
#include "woodblockview.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace klb;
using namespace klb::test;

namespace {

// Seven days of practice, the last four in a row; "today" is Wednesday 2026-12-16.
RecordTally fixture()
{
    // The expected numbers below are sums of these rows: all of them 126; December 50+4+10+20+30 =
    // 114; the week from Monday the 14th 10+20+30 = 60; hour 9 on two days 10+30 = 40. Changing a
    // row means working out those figures, the chart summaries and the exported CSV again.
    RecordTally tally;
    tally.add(QDate(2025, 6, 1), 12, 7);
    tally.add(QDate(2026, 11, 30), 23, 5);
    tally.add(QDate(2026, 12, 10), 6, 50);
    tally.add(QDate(2026, 12, 13), 20, 4);
    tally.add(QDate(2026, 12, 14), 9, 10);
    tally.add(QDate(2026, 12, 15), 21, 20);
    tally.add(QDate(2026, 12, 16), 9, 30);
    return tally;
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data feeds the slot of the same name,
// which runs once per row, with init() before and cleanup() after that row, so no row sees what
// another did to the record's counts.
class TestStatsPage final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void figures_data();
    void figures();
    void bigNumbersGrouped();
    void bestDayLinesUp();
    void picturesWalkWithArrowKeys_data();
    void picturesWalkWithArrowKeys();
    void brownBarSaysWhatItIs_data();
    void brownBarSaysWhatItIs();
    void noticesKeepClearOfTheButton_data();
    void noticesKeepClearOfTheButton();
    void exportWritesCsv();
    void exportFailsWithoutTouchingAnything();
    void importKeepsTheLargerCount_data();
    void importKeepsTheLargerCount();
    void followsKnocksAFewTimesASecond();
    void newDayAtMidnightWithoutARestart();
    void opensTheDataFolder();
    void everyButtonFitsTheWindow();
    void unreadableRecordIsSaidAndOffersANewOne();
    void clearAsksFirst();
    void knockScreenLeadsHere_data();
    void knockScreenLeadsHere();
    void dailyGoal_data();
    void dailyGoal();

private:
    void open(PracticeRecord& record);
    // Null while another screen is on top, so tests can check it to learn whether the route really
    // led here. It needs a navigator: call it after open() or after m_nav has been set by hand.
    StatsPage* page() const { return qobject_cast<StatsPage*>(m_nav->currentScreen()); }

    ConsoleCapture m_capture;
    // Optional so that init() can throw the old directory away and make a new, empty one for the
    // next row.
    std::optional<QTemporaryDir> m_dir;
    // Stands for the practice record. Tests set its fields directly; a change made that way tells
    // nobody, so where the page should notice health, the test emits the signal itself.
    FakeRecord m_record;
    PooledUserFiles m_files;
    // Declared before the timers, preferences and merit store it is built with, so those would be
    // destroyed first. cleanup() therefore resets it by hand while they are still alive.
    std::unique_ptr<Navigator> m_nav;
    TimerBoard m_timers;
    PreferenceSlot m_preferences;
    // Built on m_preferences, so it has to stay declared after it.
    PreferenceMeritStore m_merit{m_preferences};
};

void TestStatsPage::init()
{
    // First of all, as the preference file on the next line lives in this directory.
    m_dir.emplace();
    m_preferences.reopen(PreferenceFile::backend(m_dir->filePath(QStringLiteral("preferences.json"))));
    // The fake outlives a single test, so what earlier tests changed is put back: counts, health,
    // clock day, and the number of times a record was set aside.
    m_record.kept = fixture();
    m_record.state = StoreHealth::ok;
    m_record.setAsides = 0;
    m_record.loaded = true;
    m_record.day = QDate(2026, 12, 16);
    m_record.imported.clear();
    m_record.reason = ErrorKind::none;
    m_capture.drop();
}

void TestStatsPage::cleanup()
{
    // The screens go first: the knock screen works with the merit store, which rests on the
    // preference slot reopened on the next line.
    m_nav.reset();
    m_preferences.reopen();
    m_capture.release();
}

// Builds the navigator on the knock screen and registers the page's route without going there; the
// test pushes "/stats_page" itself and can prepare sizes or spies in between. The record is
// captured by reference and has to outlive the navigator.
void TestStatsPage::open(PracticeRecord& record)
{
    m_nav = knockScreenNavigator(m_merit, record, m_timers.factory());
    // The page is created when the route is pushed, not here. Its merit comes from a callback that
    // looks up the knock screen under the navigator at the time of the call, so that screen must
    // still exist, covered or not.
    m_nav->addRoute(QStringLiteral("/stats_page"), [this, &record](Navigator& nav) -> QWidget* {
        return new StatsPage(
            nav, record, [&nav] { return nav.findChild<MyHomePage*>()->credit(); }, m_files);
    });
    QVERIFY2(openKnockScreen(*m_nav), "the knock screen did not open");
}

void TestStatsPage::figures_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("shown");
    QTest::newRow("today") << "今日"
                           << "30";
    // Weeks start on Monday the 14th: 10 + 20 + 30 = 60. Sunday the 13th with its 4 knocks belongs
    // to the week before.
    QTest::newRow("this week from Monday") << "本周"
                                           << "60";
    // From 1 December on, so the 5 knocks of 30 November stay out: 126 - 7 - 5 = 114.
    QTest::newRow("this month") << "本月"
                                << "114";
    QTest::newRow("all recorded") << "累计"
                                  << "126";
    // The merit is kept in its own store, empty in this test, while the record holds 126 knocks:
    // showing a record total here would fail.
    QTest::newRow("the merit, not the record") << "当前功德"
                                               << "0";
    // 13 to 16 December without a gap. The 10th stands apart, as nothing was recorded on the 11th
    // and 12th.
    QTest::newRow("current streak") << "连续天数"
                                    << "4 天";
    QTest::newRow("longest streak") << "最长连续"
                                    << "4 天";
    QTest::newRow("best day with its date") << "最多一天"
                                            << "50\n2026-12-10";
    QTest::newRow("since") << "记录始于"
                           << "2025-06-01";
}

void TestStatsPage::figures()
{
    QFETCH(QString, caption);
    QFETCH(QString, shown);
    open(m_record);
    m_nav->pushNamed(QStringLiteral("/stats_page"));
    QVERIFY(page());
    // Figures are looked up by their caption, so the text in the caption column serves both as the
    // key and as the start of the accessible name.
    QLabel* figure = page()->figures()->figure(caption);
    QVERIFY(figure);
    QCOMPARE(figure->text(), shown);
    QVERIFY(figure->accessibleName().startsWith(caption + QStringLiteral(": ")));
    QCOMPARE(page()->findChild<QWidget*>(QStringLiteral("title"))->property("text").toString(),
             QStringLiteral("功德记录"));
}

// Counts of many digits read in groups of three on this screen; the knock screen's merit line keeps its plain number.
void TestStatsPage::bigNumbersGrouped()
{
    FakeMeritStore merit;
    // Gone before the store it knocks on, whatever fails.
    const auto closing = qScopeGuard([this] { m_nav.reset(); });
    // Seven digits, enough to show a difference between the plain number on the knock screen and
    // the grouped one on the page.
    merit.entries.insert(QStringLiteral("credit"), 1234567);
    m_record.kept = {};
    // 62,004 + 123,394,785 = 123,456,789 in all. The larger count is put on the day before at hour
    // 10, so today, best day and busiest hour each have a number of their own to show.
    m_record.kept.add(m_record.day, 9, 62004);
    m_record.kept.add(m_record.day.addDays(-1), 10, 123394785);
    // Built by hand instead of through open(), because the knock screen has to use the local merit
    // store with its large number.
    m_nav = knockScreenNavigator(merit, m_record, m_timers.factory());
    m_nav->addRoute(QStringLiteral("/stats_page"), [this](Navigator& nav) -> QWidget* {
        return new StatsPage(
            nav, m_record, [&nav] { return nav.findChild<MyHomePage*>()->credit(); }, m_files);
    });
    MyHomePage* home = openKnockScreen(*m_nav);
    QVERIFY(home);
    // Waits until the stored merit has reached the knock screen. The page asks that screen for its
    // credit, so opening it earlier could show another number.
    QTRY_COMPARE(home->findChild<QLabel*>(QStringLiteral("merit"))->text(), QStringLiteral("当前功德: 1234567"));
    m_nav->pushNamed(QStringLiteral("/stats_page"));
    QVERIFY(page());
    const StatsFigures* figures = page()->figures();
    QCOMPARE(figures->figure(QStringLiteral("今日"))->text(), QStringLiteral("62,004"));
    QCOMPARE(figures->figure(QStringLiteral("累计"))->text(), QStringLiteral("123,456,789"));
    QCOMPARE(figures->figure(QStringLiteral("当前功德"))->text(), QStringLiteral("1,234,567"));
    QCOMPARE(figures->figure(QStringLiteral("最多一天"))->text(), QStringLiteral("123,394,785\n2026-12-15"));
    QVERIFY(figures->figure(QStringLiteral("最多一天"))->accessibleName().contains(QStringLiteral("123,394,785 次")));
    // The average is taken over all 30 days, not over the two with knocks: 123,456,789 / 30 =
    // 4,115,226.3.
    QVERIFY2(
        page()->lastDays()->accessibleDescription().contains(QStringLiteral("共 123,456,789 次，日均 4,115,226.3 次")),
        qPrintable(page()->lastDays()->accessibleDescription()));
    QVERIFY2(page()->hours()->accessibleDescription().contains(QStringLiteral("最多在 10 时，共 123,394,785 次")),
             qPrintable(page()->hours()->accessibleDescription()));
    QVERIFY2(page()->heatmap()->accessibleDescription().contains(QStringLiteral("共 123,456,789 次")),
             qPrintable(page()->heatmap()->accessibleDescription()));
    // Moves the current bar to hour 9, which holds today's 62,004, to read the grouping in the
    // text of a single bar as well.
    page()->hours()->setCurrent(9);
    QCOMPARE(page()->hours()->currentText(), QStringLiteral("9 时: 62,004 次"));
    // Back on the knock screen, the merit line is as it was.
    QCOMPARE(home->findChild<QLabel*>(QStringLiteral("merit"))->text(), QStringLiteral("当前功德: 1234567"));
}

// Rows of ink in a tile, as runs [top, bottom): the caption, then the figure's lines.
static QList<QPair<int, int>> inkRows(QWidget* tile)
{
    // Reads the picture as painted, since the labels' geometry would not tell where the text sits
    // inside them.
    const QImage image = tile->grab().toImage();
    // A pixel near the corner stands for the background, so a tile must keep that spot free of
    // text and border.
    const QRgb background = image.pixel(1, 1);
    QList<QPair<int, int>> runs;
    bool inRun = false;
    for (int y = 0; y < image.height(); ++y) {
        // One pixel is enough to make a row count as ink, and the inner loop stops there. The
        // threshold of 60 grey levels leaves faint edges of smoothed letters out.
        bool ink = false;
        for (int x = 0; x < image.width() && !ink; ++x)
            ink = qAbs(qGray(image.pixel(x, y)) - qGray(background)) > 60;
        // A run opens at its first inked row, and the first blank row after it closes it: ink on
        // rows 10 to 19 gives {10, 20}.
        if (ink && !inRun)
            runs.append({y, y});
        if (!ink && inRun)
            runs.last().second = y;
        inRun = ink;
    }
    return runs;
}

// The best day's two lines make its tile taller: the tiles beside it keep their captions and
// figures on the same lines as its own.
void TestStatsPage::bestDayLinesUp()
{
    open(m_record);
    m_nav->pushNamed(QStringLiteral("/stats_page"));
    QVERIFY(page());
    QWidget* best = page()->figures()->figure(QStringLiteral("最多一天"))->parentWidget();
    // Layout comes with the event loop. Grabbing the tile before it has its full height could cut
    // off the date line.
    QTRY_VERIFY(best->height() >= best->sizeHint().height());
    const QList<QPair<int, int>> bestRows = inkRows(best);
    // Caption, count and date give at least three runs. With fewer, the comparisons below would
    // read rows that are not there.
    QVERIFY(bestRows.size() >= 3);
    for (const QString& caption : {QStringLiteral("最长连续"), QStringLiteral("记录始于")}) {
        QWidget* tile = page()->figures()->figure(caption)->parentWidget();
        // Same top and same height come first, because the ink rows are measured from each tile's
        // own top edge and can only be compared when the tiles themselves are level.
        QCOMPARE(tile->geometry().top(), best->geometry().top());
        QCOMPARE(tile->height(), best->height());
        const QList<QPair<int, int>> rows = inkRows(tile);
        QVERIFY(rows.size() >= 2);
        // One pixel of difference is allowed, as different characters begin at slightly different
        // heights.
        QVERIFY2(qAbs(rows[0].first - bestRows[0].first) <= 1,
                 qPrintable(QStringLiteral("%1's caption at %2, the best day's at %3")
                                .arg(caption)
                                .arg(rows[0].first)
                                .arg(bestRows[0].first)));
        QVERIFY2(qAbs(rows[1].first - bestRows[1].first) <= 1,
                 qPrintable(QStringLiteral("%1's figure at %2, the best day's at %3")
                                .arg(caption)
                                .arg(rows[1].first)
                                .arg(bestRows[1].first)));
    }
}

void TestStatsPage::picturesWalkWithArrowKeys_data()
{
    QTest::addColumn<QString>("chart");
    // One letter is one key press, sent in order: left, right, up, down.
    QTest::addColumn<QString>("keys"); // l r u d
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("summary");

    // 119 is 126 without the 7 knocks of June 2025, which lies before the span the heatmap covers;
    // that leaves six days with a record.
    QTest::newRow("heatmap starts on today") << "heatmap"
                                             << ""
                                             << "2026-12-16: 30 次"
                                             << "共 119 次，6 天有记录";
    QTest::newRow("heatmap up is the day before") << "heatmap"
                                                  << "u"
                                                  << "2026-12-15: 20 次"
                                                  << "";
    // A column is a week and a row a weekday: left goes back 7 days, from the 16th to the 9th, and
    // down goes on by one, as the next row shows with the 10th.
    QTest::newRow("heatmap left is a week before") << "heatmap"
                                                   << "l"
                                                   << "2026-12-09: 0 次"
                                                   << "";
    QTest::newRow("heatmap left then down") << "heatmap"
                                            << "ld"
                                            << "2026-12-10: 50 次"
                                            << "";
    // Today is the last cell. Right and down have nowhere to go from there, so the current day
    // stays where it is instead of wrapping or reaching the future.
    QTest::newRow("heatmap stops at its end") << "heatmap"
                                              << "rdd"
                                              << "2026-12-16: 30 次"
                                              << "";
    // The 30 days run from 17 November to 16 December and so take in the 5 knocks of 30 November:
    // 114 + 5 = 119.
    QTest::newRow("30 days, one back") << "lastDays"
                                       << "l"
                                       << "2026-12-15: 20 次"
                                       << "近 30 天共 119 次";
    QTest::newRow("30 days, six back") << "lastDays"
                                       << "llllll"
                                       << "2026-12-10: 50 次"
                                       << "";
    // The record's clock says 9 o'clock.
    QTest::newRow("hours from the hour of now") << "hours"
                                                << ""
                                                << "9 时: 40 次"
                                                << "最多在 6 时，共 50 次";
    // Three steps from 9 to 6, the hour of the 50 knocks on 10 December.
    QTest::newRow("hours walk back") << "hours"
                                     << "lll"
                                     << "6 时: 50 次"
                                     << "";
    // It takes 14 steps from 9 to 23; the presses beyond that have to leave the last hour current.
    QTest::newRow("hours walk on to the last") << "hours"
                                               << "rrrrrrrrrrrrrrrrrr"
                                               << "23 时: 5 次"
                                               << "";
}

void TestStatsPage::picturesWalkWithArrowKeys()
{
    QFETCH(QString, chart);
    QFETCH(QString, keys);
    QFETCH(QString, current);
    QFETCH(QString, summary);
    open(m_record);
    m_nav->pushNamed(QStringLiteral("/stats_page"));
    // The row's chart name is the widget's object name, and the caption below it is found under
    // the same name with "Caption" added. Renaming either breaks the lookup.
    auto* view = page()->findChild<ChartView*>(chart);
    QVERIFY(view);
    // Strong focus means reachable with both Tab and a click; without it the arrow keys would not
    // get to the chart.
    QCOMPARE(view->focusPolicy(), Qt::StrongFocus);
    QVERIFY(!view->accessibleName().isEmpty());
    for (QChar key : keys) {
        QTest::keyClick(view, key == u'l'   ? Qt::Key_Left
                              : key == u'r' ? Qt::Key_Right
                              : key == u'u' ? Qt::Key_Up
                                            : Qt::Key_Down);
    }
    // Compares three places that show the current item: the view's own text, the caption label,
    // and the end of the accessible description.
    QCOMPARE(view->currentText(), current);
    // The caption under the picture and the description for screen readers say the same.
    QCOMPARE(page()->findChild<QLabel*>(chart + QStringLiteral("Caption"))->text(), current);
    QVERIFY2(view->accessibleDescription().contains(summary), qPrintable(view->accessibleDescription()));
    QVERIFY(view->accessibleDescription().endsWith(current));
}

void TestStatsPage::brownBarSaysWhatItIs_data()
{
    QTest::addColumn<QString>("chart");
    QTest::addColumn<int>("hour"); // of now, by the record's clock
    QTest::addColumn<QString>("legend");
    QTest::addColumn<QString>("afterLeft");
    QTest::newRow("30 days: today") << "lastDays" << 9 << "所选：今天"
                                    << "所选：12/15";
    QTest::newRow("hours: now at 9") << "hours" << 9 << "所选：9 时"
                                     << "所选：8 时";
    // The first hour has nothing to its left: the key leaves the selection, and so the legend, at
    // 0.
    QTest::newRow("hours: now at 0") << "hours" << 0 << "所选：0 时"
                                     << "所选：0 时";
}

// The bar in the tertiary colour is the current one, which the caption under the chart reads:
// a swatch of that colour above the bars says so, and the hours start at the hour of now.
void TestStatsPage::brownBarSaysWhatItIs()
{
    QFETCH(QString, chart);
    QFETCH(int, hour);
    QFETCH(QString, legend);
    QFETCH(QString, afterLeft);
    // Set before the page is opened, as the hours chart takes its starting bar from the record's
    // clock.
    m_record.hour = hour;
    open(m_record);
    m_nav->pushNamed(QStringLiteral("/stats_page"));
    auto* view = page()->findChild<BarChartView*>(chart);
    QVERIFY(view);
    QCOMPARE(view->legend(), legend);
    if (chart == u"hours")
        QCOMPARE(view->current(), hour);
    // The swatch: the tertiary colour above the highest a bar can reach.
    const QImage picture = view->grab().toImage();
    // The colour comes from the navigator's scheme rather than from a fixed value, so the test
    // follows a change of theme.
    const QRgb tertiary = m_nav->scheme().tertiary;
    // Counts exact matches in the top 22 rows. The mask drops the alpha byte, so only red, green
    // and blue are compared; each match adds 1.
    int swatch = 0;
    for (int y = 0; y < 22; ++y)
        for (int x = 0; x < picture.width(); ++x)
            swatch += (picture.pixel(x, y) & 0xFFFFFF) == (tertiary & 0xFFFFFF);
    QVERIFY2(swatch >= 40, qPrintable(QStringLiteral("%1 px of the swatch").arg(swatch)));
    QTest::keyClick(view, Qt::Key_Left);
    QCOMPARE(view->legend(), afterLeft);
}

void TestStatsPage::noticesKeepClearOfTheButton_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("byMouse"); // pressed with the mouse, else focused by the keyboard
    QTest::newRow("export, pressed") << "exportButton" << true;
    QTest::newRow("import, focused") << "importButton" << false;
    QTest::newRow("clear, pressed") << "clearButton" << true;
}

// A notice says what a button did: it never lies over that button, wherever the window puts it.
void TestStatsPage::noticesKeepClearOfTheButton()
{
    QFETCH(QString, button);
    QFETCH(bool, byMouse);
    // As wide as the window lets it be.
    const QString said = QStringLiteral("无法导出功德记录：没有写入权限，请换一个文件夹再试");
    open(m_record);
    m_nav->resize(400, 900);
    m_nav->pushNamed(QStringLiteral("/stats_page"));
    auto* pressed = page()->findChild<QPushButton*>(button);
    QVERIFY(pressed);
    QTRY_COMPARE(page()->width(), 400);
    // The window just tall enough that the notice's usual place is on the button (the page's
    // stretch moves the button a little with the height: a few steps).
    const auto settle = [] {
        for (int i = 0; i < 4; ++i)
            QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    };
    QRect usual;
    // Closes in on the height at which the notice falls on the button. With the button's centre at
    // 620 and the notice's at 600, off is 20 and the window grows by 20; a negative off shrinks
    // it. Within 2 pixels is close enough, and eight rounds are the limit.
    for (int step = 0; step < 8; ++step) {
        settle();
        m_nav->showNotice(said);
        usual = m_nav->notice()->geometry();
        const int off = pressed->mapTo(m_nav.get(), pressed->rect().center()).y() - usual.center().y();
        if (qAbs(off) <= 2)
            break;
        m_nav->resize(400, m_nav->height() + off);
    }
    // Proves the starting point: if the usual place missed the button, the final check would pass
    // without the notice having moved at all.
    QVERIFY2(usual.intersects(QRect(pressed->mapTo(m_nav.get(), QPoint()), pressed->size())),
             "the notice's usual place is not on the button");
    if (byMouse) {
        // Pressed and let go beside it: no export dialog, but the press is the user's.
        QTest::mousePress(pressed, Qt::LeftButton, {}, pressed->rect().center());
        // Let go outside the button, the press does not become a click, so neither the export nor
        // the clear action starts.
        QTest::mouseRelease(pressed, Qt::LeftButton, {}, QPoint(-20, -20));
        // A button that takes no keyboard focus, as the knock screen's, is kept clear of as well.
        pressed->clearFocus();
        // Without this, the case could pass on keyboard focus alone and say nothing about the
        // remembered press.
        QVERIFY(QApplication::focusWidget() != pressed);
    } else {
        pressed->setFocus(Qt::TabFocusReason);
    }
    m_nav->showNotice(said);
    const QRect notice = m_nav->notice()->geometry();
    const QRect at(pressed->mapTo(m_nav.get(), QPoint()), pressed->size());
    QVERIFY2(!notice.intersects(at), qPrintable(QStringLiteral("the notice at %1..%2 over the button at %3..%4")
                                                    .arg(notice.top())
                                                    .arg(notice.bottom())
                                                    .arg(at.top())
                                                    .arg(at.bottom())));
    // Getting out of the button's way must not push the notice past the edge of the window.
    QVERIFY(m_nav->rect().contains(notice));
}

void TestStatsPage::exportWritesCsv()
{
    open(m_record);
    m_nav->pushNamed(QStringLiteral("/stats_page"));
    const QString path = m_dir->filePath(QStringLiteral("功德记录.csv"));
    // The spy has to exist before the export starts. wait() looks for a signal that arrives while
    // it waits, so it relies on the result being announced from the event loop and not inside
    // exportTo().
    QSignalSpy finished(page()->transfer(), &CsvTransfer::finished);
    page()->transfer()->exportTo(path);
    QVERIFY(finished.wait());
    QCOMPARE(m_nav->notice()->text(), QStringLiteral("已导出功德记录"));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // One line per recorded day, oldest first, with plain ungrouped numbers and a line feed at the
    // end. Days without knocks are left out, and so are the hours.
    QCOMPARE(file.readAll(), QByteArray("date,knocks\n"
                                        "2025-06-01,7\n"
                                        "2026-11-30,5\n"
                                        "2026-12-10,50\n"
                                        "2026-12-13,4\n"
                                        "2026-12-14,10\n"
                                        "2026-12-15,20\n"
                                        "2026-12-16,30\n"));
}

void TestStatsPage::exportFailsWithoutTouchingAnything()
{
    open(m_record);
    m_nav->pushNamed(QStringLiteral("/stats_page"));
    const QString path = m_dir->filePath(QStringLiteral("old.csv"));
    {
        // The inner block closes the file, so its six bytes are on disk before the directory loses
        // its write permission.
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly) && old.write("before") == 6);
    }
    // Read and execute are kept so that the directory can still be entered and listed; nothing can
    // be created in it.
    QVERIFY(QFile::setPermissions(m_dir->path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    QSignalSpy finished(page()->transfer(), &CsvTransfer::finished);
    page()->transfer()->exportTo(m_dir->filePath(QStringLiteral("no-such-dir/x.csv")));
    QVERIFY(finished.wait());
    // Given back so that the temporary directory can be emptied and removed later.
    QFile::setPermissions(m_dir->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QVERIFY(m_nav->notice());
    QCOMPARE(m_nav->notice()->text(), QStringLiteral("导出失败：文件夹不存在"));
    // The file next to the failed target still has its old content.
    QFile old(path);
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("before"));
}

void TestStatsPage::importKeepsTheLargerCount_data()
{
    QTest::addColumn<QByteArray>("csv"); // "export": the screen's own export
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<QString>("notice");
    QTest::addColumn<QString>("changed"); // days now, those the import changed

    // The larger count of a day wins and counts are not added up, so reading back the same numbers
    // changes nothing, the second time as little as the first.
    QTest::newRow("our own export, twice") << QByteArray("export") << true << "已导入 0 天，共 0 次"
                                           << "";
    // The 16th rises from 30 to 100, which is 70 more, and 2001-01-01 is new with 5: two days, 75
    // knocks. The 15th keeps its 20 against the file's 3. The byte order mark is a literal of its
    // own because the "da" of "date" would otherwise be read as part of the last hex escape.
    QTest::newRow("a larger and a new day")
        << QByteArray("\xEF\xBB\xBF"
                      "date,knocks\r\n2026-12-16,100\r\n2026-12-15,3\r\n2001-01-01,5\r\n\r\n")
        << true << "已导入 2 天，共 75 次"
        << "2001-01-01=5 2026-12-16=100";
    // Quoted fields, slashes, months and days of one digit, a Chinese header and a blank line in
    // between lead to the same result as the row above.
    QTest::newRow("a spreadsheet's file")
        << QByteArray("\"日期\",\"次数\"\r\n\"2026/12/16\",\"100\"\r\n\r\n\"2001/1/1\",\"5\"\r\n") << true
        << "已导入 2 天，共 75 次"
        << "2001-01-01=5 2026-12-16=100";
    QTest::newRow("empty: nothing") << QByteArray() << true << "没有可导入的记录"
                                    << "";
    QTest::newRow("header only: nothing") << QByteArray("日期,次数\n") << true << "没有可导入的记录"
                                          << "";
    QTest::newRow("a bad line: nothing") << QByteArray("date,knocks\n2026-12-16,100\n2026-12-16,1.5\n") << true
                                         << "导入失败：第 3 行：应为“日期,次数”，如 2026-12-17,108"
                                         << "";
    // With the old counts not yet known there is nothing to compare against, so the import is
    // refused although the file is fine.
    QTest::newRow("record not read yet: nothing")
        << QByteArray("2026-12-16,100\n") << false << "导入失败：记录尚未读完，请稍后再试"
        << "";
}

void TestStatsPage::importKeepsTheLargerCount()
{
    QFETCH(QByteArray, csv);
    QFETCH(bool, loaded);
    QFETCH(QString, notice);
    QFETCH(QString, changed);
    m_record.loaded = loaded;
    open(m_record);
    m_nav->pushNamed(QStringLiteral("/stats_page"));
    // A copy taken before the import, to tell afterwards which days differ.
    const RecordTally before = m_record.kept;
    const QString path = m_dir->filePath(QStringLiteral("导入.csv"));
    QSignalSpy finished(page()->transfer(), &CsvTransfer::finished);
    if (csv == "export") {
        page()->transfer()->exportTo(path);
        QVERIFY(finished.wait());
    } else {
        // An empty answer from the write means success.
        QVERIFY(DurableFile::write(path, csv).isEmpty());
    }
    const int times = csv == "export" ? 2 : 1;
    for (int i = 0; i < times; ++i) {
        // Forgets the signal of the round before, so that each round waits for its own import.
        finished.clear();
        page()->transfer()->importFrom(path);
        QVERIFY(finished.wait());
        QVERIFY(m_nav->notice());
        QCOMPARE(m_nav->notice()->text(), notice);
    }
    // Lists the days whose count differs from the copy, as "date=count" with a space between; a
    // day the copy lacks compares with what on() gives for it.
    QStringList now;
    for (const auto& [day, knocks] : m_record.kept.days) {
        if (knocks != before.on(day))
            now << day.toString(Qt::ISODate) + u'=' + QString::number(knocks);
    }
    QCOMPARE(now.join(u' '), changed);
    // Days without an hour stay out of the 24 hours.
    QCOMPARE(m_record.kept.hours, before.hours);
    if (!changed.isEmpty())
        QCOMPARE(page()->figures()->figure(QStringLiteral("今日"))->text(), QStringLiteral("100"));
}

void TestStatsPage::newDayAtMidnightWithoutARestart()
{
    open(m_record);
    m_nav->pushNamed(QStringLiteral("/stats_page"));
    QCOMPARE(page()->figures()->figure(QStringLiteral("今日"))->text(), QStringLiteral("30"));
    // The page looks for a new day now and then; here at once.
    auto* dayTimer = page()->findChild<QTimer*>(QStringLiteral("dayTimer"));
    QVERIFY(dayTimer && dayTimer->isActive());
    // Speeds up the page's own timer, so the test goes through the same check that runs in daily
    // use.
    dayTimer->setInterval(10);
    // Five intervals pass in the 50 ms below. Looking at the clock must not by itself rebuild the
    // page.
    const int before = page()->refreshCount();
    QTest::qWait(50);
    QCOMPARE(page()->refreshCount(), before); // the same day: nothing to redo
    m_record.day = m_record.day.addDays(1);
    QTRY_COMPARE(page()->figures()->figure(QStringLiteral("今日"))->text(), QStringLiteral("0"));
    // Exactly one rebuild for the new day: the ticks that follow see the same day again.
    QCOMPARE(page()->refreshCount(), before + 1);
    // The heatmap now ends on the new day.
    QCOMPARE(page()->heatmap()->currentText(), QStringLiteral("2026-12-17: 0 次"));
}

void TestStatsPage::opensTheDataFolder()
{
    open(m_record);
    m_nav->pushNamed(QStringLiteral("/stats_page"));
    auto* button = page()->findChild<QPushButton*>(QStringLiteral("openFolderButton"));
    QVERIFY(button);
    // The button stays hidden until the page has been given something to open a folder with.
    // isHidden() asks for the button's own state, whatever the window around it does.
    QVERIFY(button->isHidden());
    RecordingUrls urls;
    page()->setDataFolderOpener(urls);
    QVERIFY(!button->isHidden());
    QCOMPARE(button->text(), QStringLiteral("打开数据文件夹"));
    button->click();
    // The address is recorded instead of being handed to the desktop, so no file manager opens
    // during the test.
    QCOMPARE(urls.opened, QList<QUrl>{QUrl::fromLocalFile(QStringLiteral("/nowhere"))});
}

// With every button shown, at the window's own width: none is cut off at the right edge or squeezed
// below its text.
void TestStatsPage::everyButtonFitsTheWindow()
{
    open(m_record);
    m_nav->resize(400, 700);
    m_nav->pushNamed(QStringLiteral("/stats_page"));
    // The opener and the backup shelf bring out buttons that are otherwise hidden, which makes the
    // rows as full as they can get here.
    RecordingUrls urls;
    page()->setDataFolderOpener(urls);
    FakeBackupShelf shelf;
    page()->setBackupShelf(shelf);
    QTRY_COMPARE(page()->width(), 400);
    const QList<QPushButton*> buttons = page()->findChildren<QPushButton*>();
    QVERIFY(buttons.size() >= 5);
    for (QPushButton* button : buttons) {
        // Hidden buttons have no meaningful place in the layout. isVisibleTo() asks whether the
        // button would show if the page did.
        if (!button->isVisibleTo(page()))
            continue;
        // The right edge in the page's own coordinates: a button at x 300 and 90 wide ends at 390
        // of 400.
        const int right = button->mapTo(page(), QPoint(button->width(), 0)).x();
        QVERIFY2(right <= page()->width(),
                 qPrintable(QStringLiteral("%1 ends at %2 of %3").arg(button->text()).arg(right).arg(page()->width())));
        // Squeezed, its text would be cut.
        QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(QStringLiteral("%1 is %2 px of %3")
                                                                               .arg(button->text())
                                                                               .arg(button->width())
                                                                               .arg(button->sizeHint().width())));
    }
}

void TestStatsPage::followsKnocksAFewTimesASecond()
{
    open(m_record);
    m_nav->pushNamed(QStringLiteral("/stats_page"));
    const int before = page()->refreshCount();
    // No event loop runs between these knocks, so they reach the page as one burst.
    for (int i = 0; i < 100; ++i)
        m_record.addKnock();
    QTest::qWait(20);
    // 20 ms later the page still has not redrawn: it gathers knocks for a while instead of
    // following each one.
    QCOMPARE(page()->refreshCount(), before);
    QTRY_COMPARE(page()->figures()->figure(QStringLiteral("今日"))->text(), QStringLiteral("130"));
    // 30 + 100 = 130 after a single refresh for the hundred knocks.
    QCOMPARE(page()->refreshCount(), before + 1);
    QCOMPARE(page()->heatmap()->currentText(), QStringLiteral("2026-12-16: 130 次"));
}

void TestStatsPage::unreadableRecordIsSaidAndOffersANewOne()
{
    m_record.state = StoreHealth::cannotRead;
    m_record.reason = ErrorKind::damaged;
    open(m_record);
    m_nav->pushNamed(QStringLiteral("/stats_page"));
    QVERIFY(page()->problem()->isVisibleTo(page()));
    QCOMPARE(page()->problem()->text(),
             QStringLiteral("无法读取功德记录（文件已损坏）。计数照常进行，原文件保持原样。"));
    auto* startNew = page()->findChild<QPushButton*>(QStringLiteral("startNewButton"));
    QVERIFY(startNew->isVisibleTo(page()));
    // Showing the problem sets nothing aside by itself; that takes the user's click, which is
    // counted once.
    QCOMPARE(m_record.setAsides, 0);
    startNew->click();
    QCOMPARE(m_record.setAsides, 1);

    // Why it cannot be saved, in Chinese too.
    m_record.state = StoreHealth::cannotWrite;
    m_record.reason = ErrorKind::diskFull;
    // The fields were changed behind the page's back, so the signal is what makes it read them
    // again.
    emit m_record.healthChanged();
    QTRY_COMPARE(page()->problem()->text(),
                 QStringLiteral("功德记录暂时无法保存（磁盘已满）。新的功德先记在内存中，可以保存时会自动写入。"));
    // Starting a new record is offered for one that cannot be read. When saving fails the counts
    // are intact in memory, so the button goes away.
    QVERIFY(!startNew->isVisibleTo(page()));

    m_record.state = StoreHealth::ok;
    m_record.reason = ErrorKind::none;
    emit m_record.healthChanged();
    QTRY_VERIFY(!page()->problem()->isVisibleTo(page()));
    QVERIFY(!startNew->isVisibleTo(page()));
}

void TestStatsPage::clearAsksFirst()
{
    open(m_record);
    m_nav->pushNamed(QStringLiteral("/stats_page"));
    auto* clear = page()->findChild<QPushButton*>(QStringLiteral("clearButton"));
    QCOMPARE(clear->text(), QStringLiteral("清除记录"));
    clear->click();
    DialogOverlay* dialog = m_nav->currentDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->title(), QStringLiteral("清除记录"));
    QCOMPARE(dialog->message(), QStringLiteral("确定要清除全部功德记录吗?"));
    // Cancelling comes first, while there is still something to lose: the total must stay at 126.
    dialogButton(dialog, QStringLiteral("取消"))->click();
    QTRY_VERIFY(!m_nav->currentDialog());
    QCOMPARE(m_record.kept.total(), 126);

    clear->click();
    // The dialog is asked for anew, as the first one was closed and its pointer must not be used
    // again.
    dialogButton(m_nav->currentDialog(), QStringLiteral("确定"))->click();
    QTRY_VERIFY(!m_nav->currentDialog());
    // Both sides are checked: the record itself is empty, and the open page shows it without being
    // reopened.
    QCOMPARE(m_record.kept.total(), 0);
    QCOMPARE(page()->figures()->figure(QStringLiteral("累计"))->text(), QStringLiteral("0"));
}

void TestStatsPage::knockScreenLeadsHere_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("click on the merit line") << "merit";
    QTest::newRow("Ctrl+H") << "key";
    QTest::newRow("context menu") << "menu";
}

void TestStatsPage::knockScreenLeadsHere()
{
    QFETCH(QString, how);
    open(m_record);
    auto* home = qobject_cast<MyHomePage*>(m_nav->currentScreen());
    QLabel* merit = home->meritLabel();
    QCOMPARE(merit->cursor().shape(), Qt::PointingHandCursor);
    QCOMPARE(merit->toolTip(), QStringLiteral("查看功德记录"));
    if (how == u"merit") {
        QTest::mouseClick(merit, Qt::LeftButton);
    } else if (how == u"key") {
        QTest::keyClick(home, Qt::Key_H, Qt::ControlModifier);
    } else {
        // The event is sent straight to the woodblock, so the test does not depend on how the
        // platform turns a right click into a menu.
        QContextMenuEvent event(QContextMenuEvent::Mouse, home->woodblock()->geometry().topLeft() + QPoint(5, 5),
                                home->mapToGlobal(QPoint(5, 300)));
        QApplication::sendEvent(home->woodblock(), &event);
        QMenu* menu = nullptr;
        // The inner parentheses hold an assignment on purpose: QTRY_VERIFY repeats the search
        // until a menu is found and leaves it in the variable.
        QTRY_VERIFY((menu = home->findChild<QMenu*>(QStringLiteral("homeMenu"))));
        QStringList texts;
        for (QAction* action : menu->actions())
            texts << action->text();
        QCOMPARE(texts, (QStringList{QStringLiteral("功德记录"), QStringLiteral("关于"), QStringLiteral("退出")}));
        // Triggers the first entry, which the comparison above has just shown to be the statistics
        // one.
        menu->actions().first()->trigger();
    }
    QTRY_VERIFY(page());
    // Knock screen and statistics page: going there puts one screen on top and replaces none.
    QCOMPARE(m_nav->screenCount(), 2);
    // Escape goes back; the knock screen was only covered.
    QTest::keyClick(page(), Qt::Key_Escape);
    // The same object as before, so its state was kept while it was covered.
    QTRY_COMPARE(m_nav->currentScreen(), home);
}

// With a goal: "今日 n / goal" and a bar in the primary colour, full once reached; none without.
void TestStatsPage::dailyGoal_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("shown");
    // The bar's value stops at the goal: 30 knocks against a goal of 20 fill 20.
    QTest::addColumn<int>("filled");
    QTest::newRow("no goal") << QVariant() << "" << 0;
    QTest::newRow("under way") << QVariant("108") << "今日 30 / 108" << 30;
    QTest::newRow("passed") << QVariant("20") << "今日 30 / 20" << 20;
    // A stored goal beyond the accepted range is treated as none, not cut down to the largest one
    // allowed.
    QTest::newRow("out of range is no goal") << QVariant("100001") << "" << 0;
}

void TestStatsPage::dailyGoal()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, shown);
    QFETCH(int, filled);
    MemorySettingsStore file;
    // An invalid variant means that the key is absent from the store, which is not the same as
    // storing a zero.
    if (stored.isValid())
        file.entries.insert(Settings::dailyGoalKey, stored);
    Settings settings(file);
    // Built by hand because open() makes the page without settings, and the goal comes from there.
    m_nav = knockScreenNavigator(m_merit, m_record, m_timers.factory());
    m_nav->addRoute(QStringLiteral("/stats_page"), [this, &settings](Navigator& nav) -> QWidget* {
        return new StatsPage(
            nav, m_record, [] { return 0; }, m_files, &settings);
    });
    QVERIFY(openKnockScreen(*m_nav));
    m_nav->pushNamed(QStringLiteral("/stats_page"));
    QTRY_VERIFY(page());
    QCOMPARE(page()->goalLine()->isVisible(), !shown.isEmpty());
    QCOMPARE(page()->goalBar()->isVisible(), !shown.isEmpty());
    if (!shown.isEmpty()) {
        QCOMPARE(page()->goalLine()->text(), shown);
        QCOMPARE(page()->goalBar()->value(), filled);
        QVERIFY(page()->goalBar()->styleSheet().contains(QColor(m_nav->scheme().primary).name()));
    }
    // Set from the settings screen while this one is open: it follows at once.
    settings.setDailyGoal(40);
    QVERIFY(page()->goalLine()->isVisible());
    QCOMPARE(page()->goalLine()->text(), QStringLiteral("今日 30 / 40"));
    m_record.addKnock();
    QTRY_COMPARE(page()->goalLine()->text(), QStringLiteral("今日 31 / 40"));
    QCOMPARE(page()->goalBar()->maximum(), 40);
    // Zero switches the goal off, and the line disappears from the open page.
    settings.setDailyGoal(0);
    QVERIFY(!page()->goalLine()->isVisible());
}

// The class with Q_OBJECT is defined in this .cpp, so its generated meta-object code has to be
// included here, after the definition.
QTEST_MAIN(TestStatsPage)
#include "tst_statspage.moc"
