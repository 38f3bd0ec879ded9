// The sitting on the knock screen: its line, 结束本次 and 重新开始本轮 in the menu, the dedication,
// and the chant following 诵经, over fakes, a clock and timers the test moves.
#include "apptranslations.h"
#include "dialogoverlay.h"
#include "fakes.h"
#include "homefixture.h"
#include "knocksounds.h"
#include "knockundo.h"
#include "miniwoodblock.h"
#include "myhomepage.h"
#include "navigator.h"
#include "practicebook.h"
#include "progressline.h"
#include "settings.h"
#include "sitting.h"
#include "sittingline.h"
#include "sittinglist.h"
#include "sittingsection.h"
#include "statspage.h"
#include "trayicon.h"
#include "undocontrol.h"
#include "windowactions.h"
#include "woodblockview.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>

using namespace klb;
using namespace klb::test;
using namespace std::chrono_literals;

class TestSittingViews final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void lineFormat_data();
    void lineFormat();
    void lineShowsTheSitting();
    void menuOffersWhatIsOn_data();
    void menuOffersWhatIsOn();
    void dedicationAtTheEnd_data();
    void dedicationAtTheEnd();
    void dedicationInTraditional_data();
    void dedicationInTraditional();
    void chantFollowsItsSetting_data();
    void chantFollowsItsSetting();
    void roundsOfTheSitting();
    void statisticsListTheLastSittings();
    void listNamesThePractice();
    void trayAndMiniWindow();
    void knockTakenBack();

private:
    MyHomePage* open();
    QStringList menuTexts(QMenu** menu = nullptr);
    void knocks(int n, std::chrono::seconds apart = 1s);
    // The timers of a second's period alone: the line's clock.
    void tickSeconds()
    {
        for (const auto& timer : std::vector(m_timers->timers))
            if (timer->alive && timer->period == std::chrono::milliseconds(1000))
                timer->tick();
    }
    int chant(const QString& call) const
    {
        return m_sounds->count(QStringLiteral("the_great_compassion_mantra:") + call);
    }

    FakeMeritStore m_store;
    FakeRecord m_record;
    FakeClock m_clock;
    MemorySettingsStore m_file;
    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<TimerBoard> m_timers;
    std::shared_ptr<SoundLog> m_sounds;
    std::unique_ptr<Navigator> m_nav;
    KnockSession* m_session = nullptr;
    PracticeBook* m_book = nullptr;
    Sitting* m_sitting = nullptr;
    MyHomePage* m_home = nullptr;
};

void TestSittingViews::init()
{
    m_file.entries.clear();
    m_store.entries = {};
    m_record.kept = {};
    m_settings = std::make_unique<Settings>(m_file);
    m_timers = std::make_unique<TimerBoard>();
    m_sounds = std::make_shared<SoundLog>();
    m_nav = std::make_unique<Navigator>(&MyApp::theme);
    m_session = new KnockSession(m_store, m_record, m_timers->factory(), m_nav.get());
    m_book = new PracticeBook(m_nav.get());
    m_sitting = new Sitting(*m_session, m_clock, m_timers->factory(), m_nav.get());
    m_nav->addRoute(QStringLiteral("/"), [this](Navigator& nav) {
        auto* home = new MyHomePage(
            QStringLiteral("叩灵板"), nav, *m_session, *m_book, m_store,
            [sounds = m_sounds] { return std::make_unique<FakeSoundPlayer>(sounds); }, m_record, m_settings.get());
        home->followSitting(
            *m_sitting, [this] { m_sitting->end(); }, m_timers->factory());
        return home;
    });
}

void TestSittingViews::cleanup()
{
    m_nav.reset();
    m_home = nullptr;
}

MyHomePage* TestSittingViews::open()
{
    m_home = openKnockScreen(*m_nav);
    return m_home;
}

void TestSittingViews::knocks(int n, std::chrono::seconds apart)
{
    for (int i = 0; i < n; ++i) {
        m_clock.at = m_clock.at.addSecs(apart.count());
        m_home->add();
    }
}

QStringList TestSittingViews::menuTexts(QMenu** opened)
{
    m_home->openMenu(m_home->mapToGlobal(QPoint(5, 5)));
    QMenu* menu = nullptr;
    [&] { QTRY_VERIFY((menu = m_home->findChild<QMenu*>(QStringLiteral("homeMenu")))); }();
    QStringList texts;
    if (!menu)
        return texts;
    for (QAction* action : menu->actions())
        texts << action->text();
    if (opened) {
        *opened = menu;
    } else {
        menu->close();
        delete menu;
    }
    return texts;
}

void TestSittingViews::lineFormat_data()
{
    QTest::addColumn<qint64>("knocks");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("line");
    QTest::newRow("start") << qint64(1) << 0 << QStringLiteral("本次 1 次 · 00:00");
    QTest::newRow("a minute and more") << qint64(108) << 65 << QStringLiteral("本次 108 次 · 01:05");
    // Past an hour the minutes go on counting.
    QTest::newRow("long sitting") << qint64(12345) << 4000 << QStringLiteral("本次 12345 次 · 66:40");
}

void TestSittingViews::lineFormat()
{
    QFETCH(qint64, knocks);
    QFETCH(int, seconds);
    QTEST(SittingLine::line(knocks, std::chrono::seconds(seconds)), "line");
}

void TestSittingViews::lineShowsTheSitting()
{
    QVERIFY(open());
    SittingLine* line = m_home->sittingLine();
    QVERIFY(line);
    // Off by default: nothing shows and nothing ticks, knocks or not.
    knocks(2);
    QVERIFY(!line->isVisible());
    QVERIFY(!line->ticking());
    m_settings->setShowSitting(true);
    QVERIFY(line->isVisible());
    QVERIFY(line->ticking());
    QCOMPARE(line->text(), QStringLiteral("本次 2 次 · 00:01"));
    // Under the merit line, in the window's width.
    QVERIFY(line->geometry().top() > m_home->meritLabel()->geometry().top());
    QTRY_VERIFY(m_home->width() >= line->sizeHint().width());
    knocks(1, 60s);
    QCOMPARE(line->text(), QStringLiteral("本次 3 次 · 01:01"));
    // The clock ticks once a second while it shows; only it ticks here, not the sitting's idle gap.
    m_clock.at = m_clock.at.addSecs(9);
    tickSeconds();
    QCOMPARE(line->text(), QStringLiteral("本次 3 次 · 01:10"));
    // The window hidden (in the tray), nothing ticks; shown again, the line is up to date at once.
    m_nav->hide();
    QVERIFY(!line->ticking());
    m_clock.at = m_clock.at.addSecs(50);
    m_nav->show();
    QVERIFY(line->ticking());
    QCOMPARE(line->text(), QStringLiteral("本次 3 次 · 02:00"));
    QVERIFY(m_sitting->running());
    // Ended: hidden, and its clock stops.
    m_sitting->end();
    QVERIFY(!line->isVisible());
    QVERIFY(!line->ticking());
    knocks(1);
    QCOMPARE(line->text(), QStringLiteral("本次 1 次 · 00:00"));
    m_settings->setShowSitting(false);
    QVERIFY(!line->isVisible());
    QVERIFY(!line->ticking());
}

void TestSittingViews::menuOffersWhatIsOn_data()
{
    QTest::addColumn<bool>("show");
    QTest::addColumn<bool>("dedication");
    QTest::addColumn<int>("roundSize");
    QTest::addColumn<QStringList>("extra");
    // As it always was while nothing is set.
    QTest::newRow("nothing set") << false << false << 0 << QStringList{};
    QTest::newRow("显示本次") << true << false << 0 << QStringList{QStringLiteral("结束本次")};
    QTest::newRow("回向") << false << true << 0 << QStringList{QStringLiteral("结束本次")};
    QTest::newRow("rounds") << false << false << 27 << QStringList{QStringLiteral("重新开始本轮")};
    QTest::newRow("both") << true << false << 27
                          << QStringList{QStringLiteral("结束本次"), QStringLiteral("重新开始本轮")};
}

void TestSittingViews::menuOffersWhatIsOn()
{
    QFETCH(bool, show);
    QFETCH(bool, dedication);
    QFETCH(int, roundSize);
    QFETCH(QStringList, extra);
    m_settings->setShowSitting(show);
    m_settings->setDedication(dedication);
    m_settings->setRoundSize(roundSize);
    QVERIFY(open());
    knocks(1);
    const QStringList expected =
        QStringList{QStringLiteral("功德记录"), QStringLiteral("设置"), QStringLiteral("关于")} + extra +
        QStringList{QStringLiteral("退出")};
    QCOMPARE(menuTexts(), expected);
}

void TestSittingViews::dedicationAtTheEnd_data()
{
    QTest::addColumn<bool>("dedication");
    QTest::addColumn<QString>("text"); // as set; empty: the default
    QTest::newRow("回向 off") << false << QString();
    QTest::newRow("default text") << true << QString();
    QTest::newRow("own text") << true << QStringLiteral("愿以此功德，普及于一切。");
}

void TestSittingViews::dedicationAtTheEnd()
{
    QFETCH(bool, dedication);
    QFETCH(QString, text);
    m_settings->setDedication(dedication);
    if (!text.isEmpty())
        m_settings->setDedicationText(text);
    QVERIFY(open());
    knocks(27, 2s);
    QMenu* menu = nullptr;
    const QStringList texts = menuTexts(&menu);
    QVERIFY(menu);
    const qsizetype at = texts.indexOf(QStringLiteral("结束本次"));
    QCOMPARE(at >= 0, dedication);
    if (!dedication) {
        delete menu;
        m_sitting->end();
        QVERIFY(!m_nav->currentDialog());
        return;
    }
    menu->actions().at(at)->trigger();
    QVERIFY(!m_sitting->running());
    DialogOverlay* dialog = m_nav->currentDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->title(), QStringLiteral("回向"));
    const QString dedicated =
        text.isEmpty() ? QStringLiteral("愿以此功德，庄严佛净土。上报四重恩，下济三途苦。若有见闻者，悉发菩提心。"
                                        "尽此一报身，同生极乐国。")
                       : text;
    QCOMPARE(dialog->message(), dedicated + QStringLiteral("\n\n本次 27 次 · 00:52"));
    // With 回向 the chant fades out, whatever 诵经 says.
    QCOMPARE(chant(QStringLiteral("stop")), 1);
    QPushButton* done = dialogButton(dialog, QStringLiteral("圆满"));
    QVERIFY(done);
    done->click();
    QTRY_VERIFY(!m_nav->currentDialog());
}

void TestSittingViews::dedicationInTraditional_data()
{
    QTest::addColumn<QString>("text"); // as set; empty: the default
    QTest::addColumn<QString>("shown");
    // The default is the app's own text, shown in the script of the others; the user's own is theirs.
    QTest::newRow("default text") << QString()
                                  << QStringLiteral("願以此功德，莊嚴佛淨土。上報四重恩，下濟三途苦。若有見聞者，"
                                                    "悉發菩提心。盡此一報身，同生極樂國。");
    QTest::newRow("own text") << QStringLiteral("愿以此功德，普及于一切。")
                              << QStringLiteral("愿以此功德，普及于一切。");
}

void TestSittingViews::dedicationInTraditional()
{
    QFETCH(QString, text);
    QFETCH(QString, shown);
    QVERIFY(AppTranslations::install(Language::traditional));
    const auto simplified = qScopeGuard([] { AppTranslations::remove(); });
    m_settings->setDedication(true);
    if (!text.isEmpty())
        m_settings->setDedicationText(text);
    SittingSection section(*m_settings);
    auto* field = section.findChild<QPlainTextEdit*>(QStringLiteral("dedicationText"));
    QVERIFY(field);
    QCOMPARE(field->toPlainText(), shown);
    QVERIFY(open());
    knocks(3, 2s);
    m_sitting->end();
    DialogOverlay* dialog = m_nav->currentDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->message(), shown + QStringLiteral("\n\n本次 3 次 · 00:04"));
    // Shown, the default is not written back as the user's own.
    QCOMPARE(m_file.entries.contains(Settings::dedicationTextKey), !text.isEmpty());
}

void TestSittingViews::chantFollowsItsSetting_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("plays");     // the chant started, over two sittings
    QTest::addColumn<int>("idleStops"); // stopped when the first idled out
    QTest::newRow("一直播放") << int(KnockSounds::chantAlways) << 1 << 0;
    QTest::newRow("本次结束后停止") << int(KnockSounds::chantUntilSittingEnds) << 2 << 1;
    QTest::newRow("不播放") << int(KnockSounds::chantNever) << 0 << 0;
}

void TestSittingViews::chantFollowsItsSetting()
{
    QFETCH(int, mode);
    m_settings->setChantMode(mode);
    QVERIFY(open());
    knocks(3);
    // The gap passes: the sitting's idle timer fires.
    m_clock.at = m_clock.at.addSecs(std::chrono::seconds(Sitting::defaultGap).count());
    m_timers->tickAll();
    QVERIFY(!m_sitting->running());
    QTEST(chant(QStringLiteral("stop")), "idleStops");
    knocks(3);
    QTEST(chant(QStringLiteral("play")), "plays");
    // Every knock still sounds.
    QCOMPARE(m_sounds->count(QStringLiteral("qorvane:play")), 6);
}

void TestSittingViews::roundsOfTheSitting()
{
    m_record.kept.add(m_record.day, 8, 50);
    m_settings->setRoundSize(27);
    QVERIFY(open());
    ProgressLine* rounds = m_home->progressLine();
    knocks(4);
    // Today's knocks, as always, while 显示本次 is off.
    QCOMPARE(rounds->text(), QStringLiteral("第 2 轮 · 27 / 27"));
    // 重新开始本轮 starts the line again at 0, on today's knocks too.
    rounds->restartRound();
    QCOMPARE(rounds->text(), QStringLiteral("第 1 轮 · 0 / 27"));
    knocks(2);
    QCOMPARE(rounds->text(), QStringLiteral("第 1 轮 · 2 / 27"));
    // With 显示本次 on, the sitting's rounds: from its first knock.
    m_settings->setShowSitting(true);
    QCOMPARE(rounds->text(), QStringLiteral("第 1 轮 · 6 / 27"));
    rounds->restartRound();
    knocks(26);
    QCOMPARE(rounds->text(), QStringLiteral("第 1 轮 · 26 / 27"));
    // The bell of the sitting's round, not of today's (which rang at today's 54th knock).
    const int bells = m_sounds->count(QStringLiteral("bell:play"));
    knocks(1);
    QCOMPARE(rounds->text(), QStringLiteral("第 1 轮 · 27 / 27"));
    QCOMPARE(m_sounds->count(QStringLiteral("bell:play")), bells + 1);
    // A new sitting opens its first round.
    m_sitting->end();
    knocks(1);
    QCOMPARE(rounds->text(), QStringLiteral("第 1 轮 · 1 / 27"));
    // The menu's entry does the same as the call.
    knocks(4);
    QMenu* menu = nullptr;
    const qsizetype at = menuTexts(&menu).indexOf(QStringLiteral("重新开始本轮"));
    QVERIFY(at >= 0);
    menu->actions().at(at)->trigger();
    QCOMPARE(rounds->text(), QStringLiteral("第 1 轮 · 0 / 27"));
}

void TestSittingViews::statisticsListTheLastSittings()
{
    HeldUserFiles files;
    m_nav->addRoute(QStringLiteral("/stats_page"), [this, &files](Navigator& nav) {
        auto* page = new StatsPage(nav, m_record, {}, files, m_settings.get());
        page->setSittings(*m_sitting);
        return page;
    });
    QVERIFY(open());
    m_clock.at = QDateTime(QDate(2026, 12, 16), QTime(6, 30), Qt::OffsetFromUTC, 8 * 3600);
    knocks(108, 2s);
    m_sitting->end();
    m_clock.at = m_clock.at.addSecs(3600);
    knocks(3, 10s);
    m_sitting->end();
    m_nav->pushNamed(QStringLiteral("/stats_page"));
    auto* list = m_nav->currentScreen()->findChild<SittingList*>();
    QVERIFY(list);
    // Off by default, as the screen always was.
    QVERIFY(!list->isVisible());
    m_settings->setShowSitting(true);
    QTRY_VERIFY(list->isVisible());
    QCOMPARE(list->lines()->text(), QStringLiteral("12月16日 07:33 · 00:20 · 3 次 · 功德\n"
                                                   "12月16日 06:30 · 03:34 · 108 次 · 功德"));
    // Headed 最近几次 (功课 names a practice), and named so for a screen reader.
    QCOMPARE(list->findChild<QLabel*>()->text(), QStringLiteral("最近几次"));
    QCOMPARE(list->lines()->accessibleName(), QStringLiteral("最近几次"));
    // Wrapped in the screen's width, never cut.
    QVERIFY(list->lines()->wordWrap());
    // A sitting ended while it shows comes first.
    knocks(1);
    m_sitting->end();
    QCOMPARE(list->lines()->text().count(u'\n'), 2);
}

// Each sitting under its practice's name; one deleted takes its sittings out of the list, as out of the record.
void TestSittingViews::listNamesThePractice()
{
    QVERIFY(open());
    m_settings->setShowSitting(true);
    QString nianfo;
    QCOMPARE(m_book->add(QStringLiteral("念佛"), &nianfo), PracticeNameProblem::none);
    m_sitting->setPracticeOf([this] { return m_book->currentId(); });
    SittingList list(*m_sitting, *m_settings, m_book);
    knocks(2);
    m_sitting->end();
    QVERIFY(m_book->setCurrent(nianfo));
    knocks(3);
    m_sitting->end();
    QVERIFY(list.lines()->text().endsWith(QStringLiteral("3 次 · 念佛\n") +
                                          SittingList::line(m_sitting->past().last(), QStringLiteral("功德"))));
    QVERIFY(m_book->remove(nianfo));
    QCOMPARE(list.lines()->text(), SittingList::line(m_sitting->past().last(), QStringLiteral("功德")));
}

// 结束本次 in the tray's menu while a sitting shows; 小木板 the sitting's count under the merit.
void TestSittingViews::trayAndMiniWindow()
{
    QVERIFY(open());
    WindowActions actions(*m_nav, *m_session);
    actions.setSittingEnd([this] { m_sitting->end(); });
    TrayIcon tray(*m_nav, *m_session, *m_book, actions, *m_settings);
    tray.addEndSitting([&actions] { actions.endSitting(); },
                       [this] { return m_sitting->running() && m_settings->showSitting(); });
    MiniWoodblock mini(*m_nav, *m_session, *m_book, actions, *m_settings);
    mini.followSitting(*m_sitting);
    auto* merit = mini.findChild<QLabel*>(QStringLiteral("miniMerit"));
    QVERIFY(merit);
    auto* end = tray.menu()->findChild<QAction*>(QStringLiteral("endSitting"));
    QVERIFY(end);
    knocks(3);
    emit tray.menu()->aboutToShow();
    QVERIFY(!end->isVisible());
    QTRY_COMPARE(merit->text(), QStringLiteral("当前功德: 3"));
    m_settings->setShowSitting(true);
    emit tray.menu()->aboutToShow();
    QVERIFY(end->isVisible());
    QTRY_COMPARE(merit->text(), QStringLiteral("当前功德: 3\n本次 3 次"));
    end->trigger();
    QVERIFY(!m_sitting->running());
    QCOMPARE(merit->text(), QStringLiteral("当前功德: 3"));
    emit tray.menu()->aboutToShow();
    QVERIFY(!end->isVisible());
}

// Ctrl+Z's 撤销上一次叩击 takes the knock out of the sitting too: its line and 小木板 drop with the merit;
// a sitting's only knock taken back leaves no sitting to end or keep.
void TestSittingViews::knockTakenBack()
{
    m_settings->setShowSitting(true);
    QVERIFY(open());
    KnockUndo undo(*m_session, m_timers->factory());
    auto control = std::make_unique<UndoControl>(*m_nav, undo, m_home);
    WindowActions actions(*m_nav, *m_session);
    MiniWoodblock mini(*m_nav, *m_session, *m_book, actions, *m_settings);
    mini.followSitting(*m_sitting);
    auto* merit = mini.findChild<QLabel*>(QStringLiteral("miniMerit"));
    QVERIFY(merit);
    SittingLine* line = m_home->sittingLine();
    knocks(3);
    QTRY_COMPARE(merit->text(), QStringLiteral("当前功德: 3\n本次 3 次"));
    QTest::keyClick(m_home->woodblock(), Qt::Key_Z, Qt::ControlModifier);
    QTRY_COMPARE(m_home->credit(), 2);
    QCOMPARE(m_sitting->count(), 2);
    QCOMPARE(line->text(), QStringLiteral("本次 2 次 · 00:02"));
    QTRY_COMPARE(merit->text(), QStringLiteral("当前功德: 2\n本次 2 次"));
    m_sitting->end();
    QCOMPARE(m_sitting->past().first().knocks, 2);
    knocks(1);
    QVERIFY(undo.takeBackKnock());
    QVERIFY(!m_sitting->running());
    QVERIFY(!line->isVisible());
    QTRY_COMPARE(merit->text(), QStringLiteral("当前功德: 2"));
    m_sitting->end();
    m_sitting->close();
    QCOMPARE(m_sitting->past().size(), 1);
}

QTEST_MAIN(TestSittingViews)
#include "tst_sittingviews.moc"
