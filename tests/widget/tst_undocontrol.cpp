#include "accessibility.h"
#include "dialogoverlay.h"
#include "homefixture.h"
#include "knockundo.h"
#include "noticeoverlay.h"
#include "undocontrol.h"
#include "woodblockview.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace klb;
using namespace klb::test;

// Undo from the window: the notice after a reset with its 撤销, Ctrl+Z, and the menu's 撤销上一次叩击.
class TestUndoControl final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { Accessibility::install(); }
    void init();
    void cleanup();
    void resetUndone_data();
    void resetUndone();
    void noticeGoesWithItsWindow();
    void noticeClearOfTheClosingDialog();
    void noticeClearOfALaterDialogsButton();
    void menuTakesBackTheLastKnock();

private:
    FakeMeritStore m_store;
    FakeRecord m_record;
    std::unique_ptr<TimerBoard> m_timers;
    std::unique_ptr<Navigator> m_nav;
    MyHomePage* m_home = nullptr;
    std::unique_ptr<KnockUndo> m_undo;
};

void TestUndoControl::init()
{
    m_store.entries = {{"credit", 40}};
    m_record.knocks = 0;
    m_record.kept = {};
    m_timers = std::make_unique<TimerBoard>();
    m_nav = knockScreenNavigator(m_store, m_record, m_timers->factory());
    m_home = openKnockScreen(*m_nav, true);
    QVERIFY(m_home);
    m_undo = std::make_unique<KnockUndo>(m_home->session(), m_timers->factory());
    new UndoControl(*m_nav, *m_undo, m_home);
    QTRY_COMPARE(m_home->credit(), 40);
}

void TestUndoControl::cleanup()
{
    m_nav.reset();
    m_undo.reset();
}

void TestUndoControl::resetUndone_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("click") << "click";
    QTest::newRow("Tab to 撤销, Space") << "tab";
    QTest::newRow("Ctrl+Z") << "ctrl+z";
}

void TestUndoControl::resetUndone()
{
    QFETCH(QString, how);
    m_home->add();
    m_home->add();
    QTRY_COMPARE(m_home->credit(), 42);
    m_home->resetMerit();
    QTRY_VERIFY(m_nav->notice() && m_nav->notice()->isVisible());
    NoticeOverlay* notice = m_nav->notice();
    QCOMPARE(notice->text(), QStringLiteral("已重置"));
    QCOMPARE(notice->spokenText(), QStringLiteral("已重置 · 撤销"));
    // What the screen reader hears: a notification with the text and its action.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(notice);
    QVERIFY(face);
    QCOMPARE(face->role(), QAccessible::Notification);
    QCOMPARE(face->text(QAccessible::Name), QStringLiteral("已重置 · 撤销"));
    QAbstractButton* action = notice->actionButton();
    QVERIFY(action && action->isVisible());
    QVERIFY(notice->rect().contains(action->geometry()));
    QCOMPARE(m_home->credit(), 0);
    QVERIFY(!m_store.entries.contains(QStringLiteral("credit")));
    if (how == u"click") {
        QTest::mouseClick(action, Qt::LeftButton);
    } else if (how == u"tab") {
        for (int i = 0; i < 20 && QApplication::focusWidget() != action; ++i)
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : m_nav.get(), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), action);
        QTest::keyClick(action, Qt::Key_Space);
    } else {
        QTest::keyClick(m_home->woodblock(), Qt::Key_Z, Qt::ControlModifier);
    }
    QTRY_COMPARE(m_home->credit(), 42);
    QCOMPARE(m_store.entries.value(QStringLiteral("credit")).toInteger(), 42);
    QTRY_COMPARE(notice->text(), QStringLiteral("已撤销重置"));
    QVERIFY(notice->actionButton()->isHidden());
    QCOMPARE(m_undo->offered(), KnockUndo::Kind::none);
}

// A notice raised by a dialog's button as the dialog closes (as 重置's 确定 does for another practice than 功德)
// sits where it would with no dialog: it gave way to the button going away with the dialog, up over the lines
// under the merit in the smallest window.
void TestUndoControl::noticeClearOfTheClosingDialog()
{
    m_nav->resize(360, 320);
    QTRY_COMPARE(m_home->size(), QSize(360, 320));
    // A notice has been shown before (as the app's first ones are), so it sees where the user pressed.
    m_nav->showNotice(QStringLiteral("已静音"));
    m_nav->notice()->hide();
    auto* dialog =
        new DialogOverlay(m_nav->scheme(), QStringLiteral("重置"), QStringLiteral("您确定要重置“念佛”的功德吗?"));
    dialog->addButton(QStringLiteral("取消"), [dialog] { dialog->dismiss(); });
    QPushButton* confirm = dialog->addButton(QStringLiteral("确定"), [this, dialog] {
        m_nav->showNotice(
            QStringLiteral("已重置"), QStringLiteral("撤销"), [] {}, 10000);
        dialog->dismiss();
    });
    m_nav->showDialog(dialog);
    QTRY_VERIFY(confirm->isVisible());
    QTest::mouseClick(confirm, Qt::LeftButton);
    QTRY_VERIFY(!m_nav->currentDialog());
    NoticeOverlay* notice = m_nav->notice();
    QVERIFY(notice->isVisible());
    // Once the click is over: where a notice with no dialog goes.
    QCoreApplication::processEvents();
    const QRect shown = notice->geometry();
    notice->place(m_nav->rect());
    QCOMPARE(shown, notice->geometry());
}

// 已重置 · 撤销 still up when a dialog opens (结束本次's 回向, in the smallest window): the notice, kept above it,
// leaves the dialog's focused button to be seen and clicked.
void TestUndoControl::noticeClearOfALaterDialogsButton()
{
    m_nav->resize(360, 320);
    QTRY_COMPARE(m_home->size(), QSize(360, 320));
    m_home->add();
    QTRY_COMPARE(m_home->credit(), 41);
    m_home->resetMerit();
    QTRY_VERIFY(m_nav->notice() && m_nav->notice()->isVisible());
    auto* dialog = new DialogOverlay(m_nav->scheme(), QStringLiteral("回向"), QString(120, QChar(u'愿')));
    QPushButton* done = dialog->addButton(QStringLiteral("圆满"), [dialog] { dialog->dismiss(); });
    m_nav->showDialog(dialog);
    QTRY_VERIFY(done->isVisible());
    QCOMPARE(QApplication::focusWidget(), done);
    NoticeOverlay* notice = m_nav->notice();
    QVERIFY(notice->isVisible());
    const QRect button(done->mapTo(m_nav.get(), QPoint()), done->size());
    QVERIFY2(!notice->geometry().intersects(button), qPrintable(QStringLiteral("%1,%2 over %3,%4")
                                                                    .arg(notice->geometry().top())
                                                                    .arg(notice->geometry().bottom())
                                                                    .arg(button.top())
                                                                    .arg(button.bottom())));
}

void TestUndoControl::noticeGoesWithItsWindow()
{
    m_home->resetMerit();
    QTRY_VERIFY(m_nav->notice() && m_nav->notice()->isVisible());
    m_timers->tick(KnockUndo::resetWindow);
    QTRY_VERIFY(!m_nav->notice()->isVisible());
    QTest::keyClick(m_home->woodblock(), Qt::Key_Z, Qt::ControlModifier);
    QTest::qWait(0);
    QCOMPARE(m_home->credit(), 0);
}

void TestUndoControl::menuTakesBackTheLastKnock()
{
    const auto entries = [this] {
        m_home->openMenu(m_home->mapToGlobal(QPoint(100, 100)));
        QMenu* menu = m_home->findChild<QMenu*>(QStringLiteral("homeMenu"));
        QStringList texts;
        QAction* takeBack = nullptr;
        for (QAction* action : menu->actions()) {
            texts << action->text();
            if (action->text() == u"撤销上一次叩击")
                takeBack = action;
        }
        return std::pair{texts, takeBack};
    };
    QVERIFY(!entries().second);
    for (QMenu* menu : m_home->findChildren<QMenu*>())
        menu->close(), delete menu;
    m_home->add();
    QTRY_COMPARE(m_home->credit(), 41);
    auto [texts, takeBack] = entries();
    QVERIFY(takeBack);
    // Just above 退出: the entries above it keep their places.
    QCOMPARE(texts.indexOf(QStringLiteral("撤销上一次叩击")), texts.size() - 2);
    QCOMPARE(texts.last(), QStringLiteral("退出"));
    takeBack->trigger();
    QTRY_COMPARE(m_home->credit(), 40);
    QCOMPARE(m_record.kept.on(m_record.day), 0);
    QCOMPARE(m_nav->notice()->text(), QStringLiteral("已撤销上一次叩击"));
}

QTEST_MAIN(TestUndoControl)
#include "tst_undocontrol.moc"
