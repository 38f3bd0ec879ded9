/*
 * Checks that the statistics page shows the numbers of the practice chosen in its combo box.
 * init() seeds a record with knocks of the first practice and adds a route that builds the page
 * over that record, the navigator's book and the knock session. The tests then change the book and
 * the record, before or after openStats(), and read the labels. Choices are passed on as practice
 * ids, with an empty id standing for 全部, the sum of them all.
 */
#include "barchartview.h"
#include "fakes.h"
#include "heatmapview.h"
#include "homefixture.h"
#include "navigator.h"
#include "partsrecord.h"
#include "practicebook.h"
#include "practicechoice.h"
#include "settings.h"
#include "statsfigures.h"
#include "statspage.h"

#include <QLabel>
#include <QProgressBar>
#include <QTest>

using namespace klb;
using namespace klb::test;

// 功德记录 with several practices: a choice at the top, every figure of what is chosen, 全部 their sum.
class TestPracticeStats final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void onePracticeShowsNoChoice();
    void figuresOfTheChoice_data();
    void figuresOfTheChoice();
    void goalIsThePracticesOwn();
    void choiceFollowsTheBook();

private:
    // Null while another screen is on top, which is what openStats() waits on.
    StatsPage* page() const { return qobject_cast<StatsPage*>(m_nav->currentScreen()); }
    // The label whose buddy is the choice, or null.
    QLabel* choiceLabel() const
    {
        for (QLabel* label : page()->findChildren<QLabel*>()) {
            if (label->buddy() == page()->practiceChoice())
                return label;
        }
        return nullptr;
    }
    QString figure(const QString& caption) const { return page()->figures()->figure(caption)->text(); }
    void openStats();

    FakeMeritStore m_store;
    PartsRecord m_record;
    TimerBoard m_timers;
    HeldUserFiles m_files;
    MemorySettingsStore m_file;
    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<Navigator> m_nav;
    PracticeBook* m_book = nullptr;
    // The id that add() gave 念佛, set anew by each test that uses it.
    QString m_nianfo;
};

void TestPracticeStats::init()
{
    // The merit that 当前功德 shows; it is kept apart from the knocks in the record, so the two
    // figures differ.
    m_store.entries = {{"credit", 7}};
    // The record outlives a single test, so the knocks added by the one before have to go first.
    m_record.parts.clear();
    m_record.add(Practice::firstId, m_record.day, 9, 5);
    // Five knocks today and 100 three days earlier give 功德 a total of 105, and a first day of
    // 2026-12-13.
    m_record.add(Practice::firstId, m_record.day.addDays(-3), 9, 100);
    m_settings = std::make_unique<Settings>(m_file);
    m_nav = knockScreenNavigator(m_store, m_record, m_timers.factory());
    m_book = practiceBookOf(*m_nav);
    // Takes a removed practice's knocks out of the record as well. Without it, 全部 would stay at
    // 108 in choiceFollowsTheBook() instead of falling to 105.
    connect(m_book, &PracticeBook::removed, &m_record, &PartsRecord::remove);
    m_nav->addRoute(QStringLiteral("/stats_page"), [this](Navigator& nav) -> QWidget* {
        // Looked up when the page is built, by which time init() has opened the knock screen.
        auto* session = nav.findChild<KnockSession*>();
        auto* page = new StatsPage(
            nav, m_record, [session] { return session->credit(); }, m_files, m_settings.get());
        // The session has separate calls for the sum and for one practice, so the empty id must be
        // sorted out here.
        page->setPractices(*m_book, [session](const QString& id) {
            return id.isEmpty() ? session->creditOfAll() : session->creditOf(id);
        });
        return page;
    });
    QVERIFY(openKnockScreen(*m_nav));
}

void TestPracticeStats::cleanup()
{
    m_nav.reset();
    m_settings.reset();
}

void TestPracticeStats::openStats()
{
    m_nav->pushNamed(QStringLiteral("/stats_page"));
    // The new screen may not be the current one right after the push, and the tests use page()
    // without checking it.
    QTRY_VERIFY(page());
}

void TestPracticeStats::onePracticeShowsNoChoice()
{
    openStats();
    QVERIFY(page()->practiceChoice());
    // isHidden() asks about the widget itself, whereas isVisible() would also be false if merely a
    // parent were not shown.
    QVERIFY(page()->practiceChoice()->isHidden());
    QVERIFY(choiceLabel() && choiceLabel()->isHidden());
    QCOMPARE(figure(QStringLiteral("累计")), QStringLiteral("105"));
    QTRY_COMPARE(figure(QStringLiteral("当前功德")), QStringLiteral("7"));
}

void TestPracticeStats::figuresOfTheChoice_data()
{
    // Both the index expected in the combo box and the number of Down presses that lead to it.
    QTest::addColumn<int>("choice");
    QTest::addColumn<QString>("today");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("since");
    // Today is 5 + 3 and the total 105 + 2,000; the first day is the earlier of the two practices'
    // first days.
    QTest::newRow("全部: the sum") << 0 << "8"
                                   << "2,105"
                                   << "2025-01-01";
    QTest::newRow("功德") << 1 << "5"
                          << "105"
                          << "2026-12-13";
    // 1,997 knocks on the first day and 3 today make the 2,000.
    QTest::newRow("念佛") << 2 << "3"
                          << "2,000"
                          << "2025-01-01";
}

void TestPracticeStats::figuresOfTheChoice()
{
    QFETCH(int, choice);
    QFETCH(QString, today);
    QFETCH(QString, total);
    QFETCH(QString, since);
    // Added before the page opens: the choice is shown from two practices on.
    QCOMPARE(m_book->add(QStringLiteral("念佛"), &m_nianfo), PracticeNameProblem::none);
    m_record.add(m_nianfo, m_record.day, 20, 3);
    m_record.add(m_nianfo, QDate(2025, 1, 1), 6, 1997);
    openStats();
    PracticeChoice* chooser = page()->practiceChoice();
    QVERIFY(chooser->isVisible());
    QCOMPARE(chooser->accessibleName(), QStringLiteral("统计哪项功课"));
    // A screen reader names a combo box by its label, reading its own name as the item chosen.
    QVERIFY(choiceLabel() && choiceLabel()->isVisible());
    QCOMPARE(choiceLabel()->text(), QStringLiteral("功课"));
    QStringList items;
    for (int i = 0; i < chooser->count(); ++i)
        items << chooser->itemText(i);
    QCOMPARE(items, (QStringList{QStringLiteral("全部"), QStringLiteral("功德"), QStringLiteral("念佛")}));
    // Above every figure.
    QVERIFY(chooser->mapTo(page(), QPoint(0, 0)).y() < page()->figures()->mapTo(page(), QPoint(0, 0)).y());
    chooser->setFocus();
    // The page opens on 全部, index 0, so that row needs no key at all.
    for (int i = 0; i < choice; ++i)
        QTest::keyClick(chooser, Qt::Key_Down);
    QCOMPARE(chooser->currentIndex(), choice);
    QCOMPARE(figure(QStringLiteral("今日")), today);
    QCOMPARE(figure(QStringLiteral("累计")), total);
    QCOMPARE(figure(QStringLiteral("记录始于")), since);
    const QString id = chooser->chosenId();
    const KnockSession* session = m_nav->findChild<KnockSession*>();
    // Worked out by the same rule as in init(), so the label is checked against the session and
    // not a fixed number.
    const qint64 merit = id.isEmpty() ? session->creditOfAll() : session->creditOf(id);
    QCOMPARE(figure(QStringLiteral("当前功德")), QString::number(merit));
    // The pictures are of the same choice: the tallest of the 24 hours is its.
    const RecordTally& shown = id.isEmpty() ? m_record.tally() : m_record.tallyOf(id);
    QCOMPARE(page()->hours()->maximum(), *std::max_element(shown.hours.begin(), shown.hours.end()));
}

// A practice's own goal, else 设置's; 全部 of several has none.
void TestPracticeStats::goalIsThePracticesOwn()
{
    m_settings->setDailyGoal(50);
    openStats();
    QCOMPARE(page()->goalLine()->text(), QStringLiteral("今日 5 / 50"));
    // 功德 alone, with a goal of its own.
    QVERIFY(m_book->setDailyGoal(Practice::firstId, 20));
    QCOMPARE(page()->goalLine()->text(), QStringLiteral("今日 5 / 20"));
    // -1 gives up the practice's own goal, so 功德 falls back to the 50 of the settings, as the last
    // check here shows.
    QVERIFY(m_book->setDailyGoal(Practice::firstId, -1));
    QCOMPARE(m_book->add(QStringLiteral("念佛"), &m_nianfo), PracticeNameProblem::none);
    QVERIFY(m_book->setDailyGoal(m_nianfo, 10));
    m_record.add(m_nianfo, m_record.day, 20, 3);
    PracticeChoice* chooser = page()->practiceChoice();
    // 全部 is still chosen and now covers two practices, so there is no single goal to measure
    // against.
    QVERIFY(page()->goalLine()->isHidden());
    chooser->choose(m_nianfo);
    QVERIFY(page()->goalLine()->isVisible());
    QCOMPARE(page()->goalLine()->text(), QStringLiteral("今日 3 / 10"));
    // The bar must be scaled to the same goal as the text, here 念佛's own 10 and not 50.
    QCOMPARE(page()->goalBar()->maximum(), 10);
    chooser->choose(Practice::firstId);
    QCOMPARE(page()->goalLine()->text(), QStringLiteral("今日 5 / 50"));
}

// Renamed, the choice keeps its practice; removed, it goes back to 全部; back to one, it hides.
void TestPracticeStats::choiceFollowsTheBook()
{
    QCOMPARE(m_book->add(QStringLiteral("念佛"), &m_nianfo), PracticeNameProblem::none);
    QString libai;
    // A third practice, so that removing 念佛 still leaves two and the choice stays in use until 礼拜
    // goes as well.
    QCOMPARE(m_book->add(QStringLiteral("礼拜"), &libai), PracticeNameProblem::none);
    m_record.add(m_nianfo, m_record.day, 20, 3);
    openStats();
    PracticeChoice* chooser = page()->practiceChoice();
    chooser->choose(m_nianfo);
    QCOMPARE(m_book->rename(m_nianfo, QStringLiteral("念佛号")), PracticeNameProblem::none);
    QCOMPARE(chooser->currentText(), QStringLiteral("念佛号"));
    // Still the 3 knocks of 念佛: the choice holds on to the id, which the new name leaves alone.
    QCOMPARE(figure(QStringLiteral("累计")), QStringLiteral("3"));
    QVERIFY(m_book->remove(m_nianfo));
    QCOMPARE(chooser->currentIndex(), 0);
    // Back on 全部, with the 3 knocks gone from the record: 5 + 100.
    QTRY_COMPARE(figure(QStringLiteral("累计")), QStringLiteral("105"));
    QVERIFY(m_book->remove(libai));
    QVERIFY(chooser->isHidden());
    // 礼拜 had no knocks, so hiding the choice must leave the total as it was.
    QCOMPARE(figure(QStringLiteral("累计")), QStringLiteral("105"));
}

QTEST_MAIN(TestPracticeStats)
#include "tst_practicestats.moc"
