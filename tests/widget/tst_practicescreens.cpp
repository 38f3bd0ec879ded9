/*
 * Checks how the knock screen, its menus, the tray and 小木板 name the current practice and switch
 * it. They share one book and one session from m_desk, so a switch made in one place is read back
 * from the book and from the texts shown. init opens the desk with 功德 alone and cleanup closes it;
 * tests that need more practices add them by name. Texts that may follow a little later are
 * awaited with QTRY, the rest are compared at once.
 */
#include "announcer.h"
#include "deskfixture.h"
#include "dialogoverlay.h"
#include "fakes.h"
#include "miniwoodblock.h"
#include "myhomepage.h"
#include "navigator.h"
#include "practicebook.h"
#include "practiceswitcher.h"
#include "trayicon.h"
#include "woodblockview.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTest>

using namespace klb;
using namespace klb::test;

// The knock screen, its menus, the tray and 小木板 with one practice (exactly as they have always
// been) and with several (the current one named, switched from each of them).
class TestPracticeScreens final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void onePracticeLooksAsBefore();
    void switcherMenuSwitches();
    void keptChoiceIsNotSaidAsASwitch();
    void ctrlDigitsSwitch_data();
    void ctrlDigitsSwitch();
    void resetNamesThePractice();
    void contextMenuOffersPractices();
    void trayFollowsThePractice();
    void miniWoodblockKnocksAndNamesTheCurrent();

private:
    // Looked up through the navigator, so call it only while the desk is open.
    PracticeBook& book() const { return *practiceBookOf(*m_desk.nav); }
    // Adds practices by name after 功德; their ids in that order.
    QStringList add(const QStringList& names) const;
    // Separators are left out, so an index here can be off from the one in menu->actions().
    static QStringList texts(const QMenu* menu);

    KnockScreenDesk m_desk;
};

// A failed check here makes Qt Test skip the test function, so the tests use the desk without
// checking it.
void TestPracticeScreens::init()
{
    QVERIFY(m_desk.open());
}

void TestPracticeScreens::cleanup()
{
    m_desk.close();
}

QStringList TestPracticeScreens::add(const QStringList& names) const
{
    QStringList ids;
    for (const QString& name : names) {
        QString id;
        // QCOMPARE leaves with a bare return, which a function with a result cannot have, so it
        // sits in a lambda. A failure then ends only the lambda, and the loop goes on with
        // whatever id holds.
        [&] { QCOMPARE(book().add(name, &id), PracticeNameProblem::none); }();
        ids << id;
    }
    return ids;
}

QStringList TestPracticeScreens::texts(const QMenu* menu)
{
    QStringList out;
    for (const QAction* action : menu->actions())
        if (!action->isSeparator())
            out << action->text();
    return out;
}

// One practice, 功德: no name, no switcher, and every text as it has always read.
void TestPracticeScreens::onePracticeLooksAsBefore()
{
    MyHomePage* home = m_desk.home;
    QVERIFY(book().isSingle());
    home->add();
    QTRY_COMPARE(home->meritLabel()->text(), QStringLiteral("当前功德: 1"));
    QVERIFY(!home->switcher()->isVisible());
    // isVisible is also false when a parent is not shown; isHidden says that the switcher itself
    // is hidden.
    QVERIFY(home->switcher()->isHidden());

    home->openResetDialog();
    DialogOverlay* dialog = m_desk.nav->currentDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->title(), QStringLiteral("重置"));
    QCOMPARE(dialog->message(), QStringLiteral("您确定要重置功德吗?"));
    dialog->dismiss();

    home->openMenu(home->mapToGlobal(QPoint(10, 300)));
    QMenu* menu = nullptr;
    QTRY_VERIFY((menu = home->findChild<QMenu*>(QStringLiteral("homeMenu"))));
    QCOMPARE(texts(menu), (QStringList{QStringLiteral("功德记录"), QStringLiteral("关于"), QStringLiteral("退出")}));
    menu->close();

    TrayIcon tray(*m_desk.nav, *m_desk.session, book(), *m_desk.actions, *m_desk.settings);
    QCOMPARE(tray.toolTip(), QStringLiteral("叩灵板 · 当前功德: 1"));
    QCOMPARE(texts(tray.menu()),
             (QStringList{QStringLiteral("叩一下"), QStringLiteral("自动叩灵板"), QStringLiteral("声音"),
                          QStringLiteral("功德记录"), QStringLiteral("隐藏窗口"), QStringLiteral("退出")}));

    MiniWoodblock mini(*m_desk.nav, *m_desk.session, book(), *m_desk.actions, *m_desk.settings);
    QCOMPARE(mini.meritLabel()->text(), QStringLiteral("当前功德: 1"));
    QVERIFY(mini.practiceLabel()->isHidden());
}

// The list and the kept choice read with the record (at start) show at once, but are no switch
// to say; a switch after it is said.
void TestPracticeScreens::keptChoiceIsNotSaidAsASwitch()
{
    MyHomePage* home = m_desk.home;
    const Practice nianfo{.id = QStringLiteral("nianfo-id"), .name = QStringLiteral("念佛")};
    // As the app's keeper does on the record's read.
    connect(&m_desk.record, &PracticeRecord::practicesRead, &book(), [this, nianfo] {
        // List and current practice arrive in one call, the way a kept choice does, unlike the
        // setCurrent below.
        book().replaceAll({Practice{.id = Practice::firstId, .name = Practice::firstName}, nianfo}, nianfo.id);
    });
    m_desk.record.merit[nianfo.id] = 5;
    m_desk.record.readPractices();
    // Awaited first: once the label shows 5 the choice has reached the screen, so the empty
    // announcer is not just looked at too early.
    QTRY_COMPARE(home->meritLabel()->text(), QStringLiteral("当前功德: 5"));
    QCOMPARE(home->switcher()->text(), QStringLiteral("念佛"));
    auto* announcer = home->findChild<Announcer*>();
    QVERIFY(announcer);
    QCOMPARE(announcer->text(), QString());
    QVERIFY(book().setCurrent(Practice::firstId));
    QTRY_COMPARE(announcer->text(), QStringLiteral("已切换到“功德”，当前功德: 0"));
}

// A click on the name opens the practices; a choice switches, shows its merit and is said.
void TestPracticeScreens::switcherMenuSwitches()
{
    MyHomePage* home = m_desk.home;
    // Two knocks on 功德 make its 2 differ from 念佛's 0, so the label shows whether the switch took.
    home->add();
    home->add();
    QTRY_COMPARE(home->meritLabel()->text(), QStringLiteral("当前功德: 2"));
    const QString nianfo = add({QStringLiteral("念佛")}).value(0);
    PracticeSwitcher* switcher = home->switcher();
    QTRY_VERIFY(switcher->isVisible());
    QCOMPARE(switcher->text(), QStringLiteral("功德"));
    QCOMPARE(switcher->accessibleName(), QStringLiteral("当前功课: 功德"));
    // Above the merit line.
    QVERIFY(switcher->mapTo(home, QPoint(0, 0)).y() < home->meritLabel()->mapTo(home, QPoint(0, 0)).y());

    QTest::mouseClick(switcher, Qt::LeftButton);
    QMenu* menu = nullptr;
    QTRY_VERIFY((menu = switcher->findChild<QMenu*>(QStringLiteral("switcherMenu"))));
    QCOMPARE(texts(menu), (QStringList{QStringLiteral("功德"), QStringLiteral("念佛")}));
    // The menu follows the book's order: 0 is 功德, checked as the current one, and 1 is 念佛.
    QVERIFY(menu->actions().at(0)->isChecked());
    menu->actions().at(1)->trigger();
    QCOMPARE(book().currentId(), nianfo);
    QTRY_COMPARE(home->meritLabel()->text(), QStringLiteral("当前功德: 0"));
    QCOMPARE(switcher->text(), QStringLiteral("念佛"));
    auto* announcer = home->findChild<Announcer*>();
    QVERIFY(announcer);
    QCOMPARE(announcer->text(), QStringLiteral("已切换到“念佛”，当前功德: 0"));

    // Tab reaches it after the row of buttons, and the keyboard opens it.
    menu->close();
    // Qt gives keyboard focus only in the active window, so without this focusWidget would not be
    // the switcher.
    m_desk.nav->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_desk.nav.get()));
    QWidget* last = home->findChildren<QAbstractButton*>(QStringLiteral("aboutButton")).value(0);
    QVERIFY(last);
    last->setFocus(Qt::TabFocusReason);
    QTest::keyClick(last, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), switcher);
    QTest::keyClick(switcher, Qt::Key_Space);
    QTRY_VERIFY(switcher->findChild<QMenu*>(QStringLiteral("switcherMenu")));
}

void TestPracticeScreens::ctrlDigitsSwitch_data()
{
    QTest::addColumn<int>("digit");
    QTest::addColumn<QString>("current");
    QTest::newRow("Ctrl+1: the first") << 1 << QStringLiteral("功德");
    QTest::newRow("Ctrl+2") << 2 << QStringLiteral("念佛");
    QTest::newRow("Ctrl+3") << 3 << QStringLiteral("礼拜");
    QTest::newRow("Ctrl+4: none there, no change") << 4 << QStringLiteral("念佛");
    QTest::newRow("Ctrl+9: none there, no change") << 9 << QStringLiteral("念佛");
}

// 念佛 is made current, so the digits with no practice behind them must leave 念佛, while 1 and 3 must
// move off it.
void TestPracticeScreens::ctrlDigitsSwitch()
{
    QFETCH(int, digit);
    QFETCH(QString, current);
    const QStringList ids = add({QStringLiteral("念佛"), QStringLiteral("礼拜")});
    book().setCurrent(ids[0]);
    // Qt's digit keys follow one another, so Key_0 + 3 is Key_3.
    QTest::keyClick(m_desk.home, Qt::Key(Qt::Key_0 + digit), Qt::ControlModifier);
    QCOMPARE(book().current().name, current);
    QTRY_COMPARE(m_desk.home->switcher()->text(), current);
}

// With two practices the question names the one to be reset; onePracticeLooksAsBefore has the
// wording without a name.
void TestPracticeScreens::resetNamesThePractice()
{
    const QString nianfo = add({QStringLiteral("念佛")}).value(0);
    book().setCurrent(nianfo);
    m_desk.home->openResetDialog();
    DialogOverlay* dialog = m_desk.nav->currentDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->title(), QStringLiteral("重置"));
    QCOMPARE(dialog->message(), QStringLiteral("您确定要重置“念佛”的功德吗?"));
    QVERIFY(dialogButton(dialog, QStringLiteral("取消")));
    QVERIFY(dialogButton(dialog, QStringLiteral("确定")));
}

// 功课 ▸ after 功德记录, only with two or more practices.
void TestPracticeScreens::contextMenuOffersPractices()
{
    MyHomePage* home = m_desk.home;
    const QStringList ids = add({QStringLiteral("念佛"), QStringLiteral("大悲咒")});
    home->openMenu(home->mapToGlobal(QPoint(10, 300)));
    QMenu* menu = nullptr;
    QTRY_VERIFY((menu = home->findChild<QMenu*>(QStringLiteral("homeMenu"))));
    QCOMPARE(texts(menu), (QStringList{QStringLiteral("功德记录"), QStringLiteral("功课"), QStringLiteral("关于"),
                                       QStringLiteral("退出")}));
    auto* practices = menu->findChild<QMenu*>(QStringLiteral("practiceMenu"));
    QVERIFY(practices);
    QCOMPARE(menu->actions().at(1)->menu(), practices);
    QCOMPARE(texts(practices), (QStringList{QStringLiteral("功德"), QStringLiteral("念佛"), QStringLiteral("大悲咒")}));
    // Entry 2 is 大悲咒, which is ids[1]: the menu starts with 功德, the ids with the first practice
    // added.
    practices->actions().at(2)->trigger();
    QCOMPARE(book().currentId(), ids[1]);
}

// The tooltip names the current practice while there are several; the menu switches.
void TestPracticeScreens::trayFollowsThePractice()
{
    // Made while there is one practice, so what follows must reach it through the book's changes.
    TrayIcon tray(*m_desk.nav, *m_desk.session, book(), *m_desk.actions, *m_desk.settings);
    m_desk.home->add();
    QTRY_COMPARE(tray.toolTip(), QStringLiteral("叩灵板 · 当前功德: 1"));
    const QString nianfo = add({QStringLiteral("念佛")}).value(0);
    // From the second practice on, the name takes the place of 当前功德, here still with the 1 knocked
    // above.
    QCOMPARE(tray.toolTip(), QStringLiteral("叩灵板 · 功德: 1"));
    QStringList shown = texts(tray.menu());
    // 叩一下, 自动叩灵板 and 声音 come first, so entries 3 to 5 are where 功课 must slot in between 功德记录 and
    // 隐藏窗口.
    QCOMPARE(shown.mid(3, 3),
             (QStringList{QStringLiteral("功德记录"), QStringLiteral("功课"), QStringLiteral("隐藏窗口")}));
    auto* practices = tray.menu()->findChild<QMenu*>(QStringLiteral("practiceMenu"));
    QVERIFY(practices);
    // The submenu is not opened here, so its signal is sent by hand before the entries are read.
    emit practices->aboutToShow();
    QCOMPARE(texts(practices), (QStringList{QStringLiteral("功德"), QStringLiteral("念佛")}));
    practices->actions().at(1)->trigger();
    QCOMPARE(book().currentId(), nianfo);
    QCOMPARE(tray.toolTip(), QStringLiteral("叩灵板 · 念佛: 0"));
    QCOMPARE(book().rename(nianfo, QStringLiteral("念佛号")), PracticeNameProblem::none);
    QCOMPARE(tray.toolTip(), QStringLiteral("叩灵板 · 念佛号: 0"));
    // Back to one: the tooltip and the menu as they were.
    QVERIFY(book().remove(nianfo));
    // 念佛号 was current when it was removed, so the book falls back to 功德 with its 1 knock.
    QCOMPARE(tray.toolTip(), QStringLiteral("叩灵板 · 当前功德: 1"));
    QVERIFY(!texts(tray.menu()).contains(QStringLiteral("功课")));
}

void TestPracticeScreens::miniWoodblockKnocksAndNamesTheCurrent()
{
    const QString nianfo = add({QStringLiteral("念佛")}).value(0);
    book().setCurrent(nianfo);
    // Made with 念佛 already current, so it must read the name when built; the later switch and
    // removal reach it while open.
    MiniWoodblock mini(*m_desk.nav, *m_desk.session, book(), *m_desk.actions, *m_desk.settings);
    mini.open();
    QVERIFY(QTest::qWaitForWindowExposed(&mini));
    QVERIFY(mini.practiceLabel()->isVisible());
    QCOMPARE(mini.practiceLabel()->text(), QStringLiteral("念佛"));
    QCOMPARE(mini.meritLabel()->text(), QStringLiteral("当前功德: 0"));
    // The woodblock here knocks through the shared session, so the count is read from the desk's
    // record.
    mini.woodblock()->knock();
    QCOMPARE(m_desk.record.knocks, 1);
    book().setCurrent(Practice::firstId);
    QCOMPARE(mini.practiceLabel()->text(), QStringLiteral("功德"));
    // A practice that is not current goes, and with one left the name is hidden again.
    QVERIFY(book().remove(nianfo));
    QVERIFY(mini.practiceLabel()->isHidden());
    mini.backToMain();
}

QTEST_MAIN(TestPracticeScreens)
#include "tst_practicescreens.moc"
