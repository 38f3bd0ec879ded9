/*
 * Drives the practice section of the settings page with key presses, mouse clicks and direct
 * calls, then checks both the book and the widgets. A fresh navigator, with the knock screen and
 * then the settings page on it, is set up before every test function and every data row. The page
 * works on the navigator's own book, so a practice added straight to the book has to turn up in
 * the list as well. Names go in through confirmName(), which needs the name dialog to be open
 * already; whether that dialog then closes or stays tells an accepted name from a refused one.
 */
#include "announcer.h"
#include "dialogoverlay.h"
#include "fakes.h"
#include "homefixture.h"
#include "navigator.h"
#include "practicebook.h"
#include "practicesection.h"
#include "settings.h"
#include "settingspage.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>

using namespace klb;
using namespace klb::test;

// 设置's 功课 over a book: the list, its dialogs, refused names, keys and each practice's own numbers.
class TestPracticeSection final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void onePractice();
    void addThroughTheDialog();
    void badNamesRefused_data();
    void badNamesRefused();
    void renameByF2KeepsTheId();
    void deleteAsksFirstAndKeepsTheLast();
    void moveUpAndDown();
    void ownRoundAndGoal();
    void everyControlNamedAndReachedByTab();

private:
    PracticeSection* section() const;
    QStringList names() const;
    QStringList listed() const;
    // Types name into the open name dialog and confirms it.
    void confirmName(const QString& name);

    // The fakes come before m_settings and m_nav because those two are built on them: members are
    // destroyed in reverse order, so the fakes go last.
    FakeMeritStore m_store;
    FakeRecord m_record;
    TimerBoard m_timers;
    MemorySettingsStore m_file;
    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<Navigator> m_nav;
    // Not owned here. init() fetches it again from each new navigator, so it must not be used once
    // cleanup() has run.
    PracticeBook* m_book = nullptr;
};

void TestPracticeSection::init()
{
    // Settings come first, since the navigator is handed a plain pointer to them.
    m_settings = std::make_unique<Settings>(m_file);
    m_nav = knockScreenNavigator(m_store, m_record, m_timers.factory(), std::make_shared<SoundLog>(), m_settings.get());
    m_book = practiceBookOf(*m_nav);
    // The builder reads m_book when the page is made, not here, but the route must exist before
    // pushNamed() asks for it.
    m_nav->addRoute(QStringLiteral("/settings_page"),
                    [this](Navigator& nav) -> QWidget* { return new SettingsPage(nav, *m_settings, nullptr, m_book); });
    QVERIFY(openKnockScreen(*m_nav, true));
    m_nav->pushNamed(QStringLiteral("/settings_page"));
    // Showing the page may take some turns of the event loop. section() is null until the page
    // exists, so that test stands before isVisible().
    QTRY_VERIFY(section() && section()->isVisible());
}

void TestPracticeSection::cleanup()
{
    // The reverse of init(): the screens use the settings through a pointer, so they have to go
    // before the settings do.
    m_nav.reset();
    m_settings.reset();
}

PracticeSection* TestPracticeSection::section() const
{
    // Searches all descendants of the navigator afresh at each call, and gives null while no
    // settings page is open.
    return m_nav->findChild<PracticeSection*>();
}

QStringList TestPracticeSection::names() const
{
    // Read from the book, while listed() reads the widget's rows; comparing the two shows that the
    // list has followed the book.
    QStringList out;
    for (const Practice& practice : m_book->practices())
        out << practice.name;
    return out;
}

QStringList TestPracticeSection::listed() const
{
    QStringList out;
    for (int row = 0; row < section()->list()->count(); ++row)
        out << section()->list()->item(row)->text();
    return out;
}

void TestPracticeSection::confirmName(const QString& name)
{
    // The QVERIFY macros return from the function they stand in, which is why this helper is void
    // and hands back no result.
    DialogOverlay* dialog = m_nav->currentDialog();
    QVERIFY(dialog);
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("practiceName"));
    QVERIFY(field);
    // The keys below are meant for a field that has the focus, and the dialog may pass it on only
    // after it has opened.
    QTRY_COMPARE(QApplication::focusWidget(), field);
    // A rename dialog opens with the old name filled in. Left there, 念佛 and the new 念佛号 would run
    // together.
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Delete);
    // Inserted whole rather than typed key by key, as the names hold Chinese text and characters
    // that no key gives.
    field->insert(name);
    QTest::keyClick(field, Qt::Key_Return);
}

void TestPracticeSection::onePractice()
{
    QCOMPARE(listed(), QStringList{QStringLiteral("功德")});
    QVERIFY(!section()->deleteButton()->isEnabled());
    QVERIFY(!section()->upButton()->isEnabled());
    QVERIFY(!section()->downButton()->isEnabled());
    QCOMPARE(section()->roundSize()->text(), QStringLiteral("与设置相同"));
    QCOMPARE(section()->dailyGoal()->text(), QStringLiteral("与设置相同"));
    // Delete on the list asks nothing: the last practice stays.
    section()->list()->setFocus();
    QTest::keyClick(section()->list(), Qt::Key_Delete);
    QVERIFY(!m_nav->currentDialog());
    // Called directly, this goes past the greyed button, so openDelete() itself has to refuse
    // while one practice is left.
    section()->openDelete();
    QVERIFY(!m_nav->currentDialog());
    QCOMPARE(m_book->count(), 1);
}

void TestPracticeSection::addThroughTheDialog()
{
    QTest::mouseClick(section()->addButton(), Qt::LeftButton);
    DialogOverlay* dialog = m_nav->currentDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->title(), QStringLiteral("添加功课"));
    // The blanks around the name are dropped: two before and one after go in, and plain 念佛 is
    // expected in the book.
    confirmName(QStringLiteral("  念佛 "));
    QTRY_VERIFY(!m_nav->currentDialog());
    QCOMPARE(names(), (QStringList{QStringLiteral("功德"), QStringLiteral("念佛")}));
    QCOMPARE(listed(), names());
    // The new one is chosen, and may go.
    QCOMPARE(section()->list()->currentItem()->text(), QStringLiteral("念佛"));
    QVERIFY(section()->deleteButton()->isEnabled());
    // Adding does not switch.
    QCOMPARE(m_book->currentId(), Practice::firstId);
}

void TestPracticeSection::badNamesRefused_data()
{
    QTest::addColumn<bool>("rename");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    const QString tooLong = QStringLiteral("名称过长（最多 20 个字）");
    // Eleven bad names, run once for adding and once for renaming, make 22 rows; both ways must
    // refuse with the same words.
    for (const bool rename : {false, true}) {
        const char* how = rename ? "rename: " : "add: ";
        // Builds row names such as "add: empty" and returns the row, so that the columns can be
        // streamed into it.
        const auto row = [&](const char* what) -> QTestData& {
            return QTest::newRow((QByteArray(how) + what).constData());
        };
        row("empty") << rename << QString() << QStringLiteral("空名称");
        row("blanks only") << rename << QStringLiteral("   ") << QStringLiteral("空名称");
        // The longest name allowed is 20 characters, so 21 is the first length to be refused.
        row("21 characters") << rename << QString(21, QChar(u'念')) << tooLong;
        // Each of these characters takes a surrogate pair, so the 21 of them fill 42 QChars.
        row("21 beyond the BMP") << rename << QString::fromUcs4(std::u32string(21, U'𠀀').c_str()) << tooLong;
        row("same as another") << rename << QStringLiteral("功德") << QStringLiteral("已有同名功课");
        // Clashes with the "ab" that badNamesRefused() puts into the book first: case does not
        // tell two names apart.
        row("another in another case") << rename << QStringLiteral("AB") << QStringLiteral("已有同名功课");
        // Full-width letters count as the plain ones, and case is set aside here too, so this is
        // again the name "ab".
        row("another in full width") << rename << QStringLiteral("ＡＢ") << QStringLiteral("已有同名功课");
        row("a bell character") << rename << QStringLiteral("念\u0007佛") << QStringLiteral("含控制字符");
        // This and the two rows below are not control characters by their Unicode category, but
        // they are refused for the same reason as the bell.
        row("a right-to-left mark") << rename << QStringLiteral("\u200F念佛") << QStringLiteral("含控制字符");
        row("a zero-width joiner") << rename << QStringLiteral("念\u200D佛") << QStringLiteral("含控制字符");
        row("a line separator") << rename << QStringLiteral("念\u2028佛") << QStringLiteral("含控制字符");
    }
}

// Refused in the dialog, which stays open saying why; nothing changes.
void TestPracticeSection::badNamesRefused()
{
    QFETCH(bool, rename);
    QFETCH(QString, name);
    QFETCH(QString, reason);
    QString ab;
    QCOMPARE(m_book->add(QStringLiteral("ab"), &ab), PracticeNameProblem::none);
    QString nianfo;
    QCOMPARE(m_book->add(QStringLiteral("念佛"), &nianfo), PracticeNameProblem::none);
    const QStringList before = names();
    if (rename) {
        // The rows are 功德, ab and 念佛, so row 2 is 念佛. Neither 功德 nor ab is its own name, which
        // makes both a clash when renaming.
        section()->list()->setCurrentRow(2);
        section()->openRename();
    } else {
        section()->openAdd();
    }
    confirmName(name);
    DialogOverlay* dialog = m_nav->currentDialog();
    QVERIFY2(dialog, "a refused name closed its dialog");
    auto* problem = dialog->findChild<QLabel*>(QStringLiteral("practiceNameProblem"));
    QVERIFY(problem);
    QVERIFY(problem->isVisible());
    QCOMPARE(problem->text(), reason);
    auto* field = dialog->findChild<QLineEdit*>(QStringLiteral("practiceName"));
    QCOMPARE(field->accessibleDescription(), reason);
    // Said to a screen reader too: the focus never left the field.
    auto* said = dialog->findChild<Announcer*>();
    QVERIFY(said);
    QCOMPARE(said->text(), reason);
    // What was typed stays as it was, blanks and all, so that it can be corrected instead of
    // entered again.
    QCOMPARE(field->text(), name);
    QCOMPARE(names(), before);
    // Matters for the rename rows, where 念佛 is the practice whose new name was refused.
    QCOMPARE(m_book->find(nianfo)->name, QStringLiteral("念佛"));
    // Cancelled: still nothing.
    QTest::mouseClick(dialogButton(dialog, QStringLiteral("取消")), Qt::LeftButton);
    QTRY_VERIFY(!m_nav->currentDialog());
    QCOMPARE(names(), before);
}

void TestPracticeSection::renameByF2KeepsTheId()
{
    QString nianfo;
    QCOMPARE(m_book->add(QStringLiteral("念佛"), &nianfo), PracticeNameProblem::none);
    QListWidget* list = section()->list();
    list->setFocus();
    list->setCurrentRow(0);
    // Moves from row 0 to row 1 by key, so the choice is shown to follow the keyboard and not just
    // setCurrentRow().
    QTest::keyClick(list, Qt::Key_Down);
    QCOMPARE(section()->chosenId(), nianfo);
    QTest::keyClick(list, Qt::Key_F2);
    DialogOverlay* dialog = m_nav->currentDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->title(), QStringLiteral("重命名功课"));
    QCOMPARE(dialog->findChild<QLineEdit*>(QStringLiteral("practiceName"))->text(), QStringLiteral("念佛"));
    confirmName(QStringLiteral("念佛号"));
    QTRY_VERIFY(!m_nav->currentDialog());
    // Found under the id that add() gave before the rename: the name has changed and the id has
    // not.
    QCOMPARE(m_book->find(nianfo)->name, QStringLiteral("念佛号"));
    QCOMPARE(listed(), (QStringList{QStringLiteral("功德"), QStringLiteral("念佛号")}));
    // Its own name in another case is no clash with itself.
    QString om;
    QCOMPARE(m_book->add(QStringLiteral("om"), &om), PracticeNameProblem::none);
    // 功德, 念佛号 and om are listed in that order, so om is row 2.
    list->setCurrentRow(2);
    section()->openRename();
    confirmName(QStringLiteral("OM"));
    QTRY_VERIFY(!m_nav->currentDialog());
    QCOMPARE(m_book->find(om)->name, QStringLiteral("OM"));
}

void TestPracticeSection::deleteAsksFirstAndKeepsTheLast()
{
    QString nianfo;
    QCOMPARE(m_book->add(QStringLiteral("念佛"), &nianfo), PracticeNameProblem::none);
    QListWidget* list = section()->list();
    list->setFocus();
    list->setCurrentRow(1);
    QTest::keyClick(list, Qt::Key_Delete);
    DialogOverlay* dialog = m_nav->currentDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->title(), QStringLiteral("删除功课"));
    QCOMPARE(dialog->message(), QStringLiteral("删除功课“念佛”？它的记录会在备份中保留。"));
    QStringList buttons;
    // Comparing the whole list of texts checks the order, 取消 before 删除, and also that there is no
    // third button.
    for (QPushButton* button : dialog->findChildren<QPushButton*>())
        buttons << button->text();
    QCOMPARE(buttons, (QStringList{QStringLiteral("取消"), QStringLiteral("删除")}));
    QTest::mouseClick(dialogButton(dialog, QStringLiteral("取消")), Qt::LeftButton);
    QTRY_VERIFY(!m_nav->currentDialog());
    QCOMPARE(m_book->count(), 2);

    // Cancelling left 念佛 chosen, so the button now asks about the same practice as the key did.
    QTest::mouseClick(section()->deleteButton(), Qt::LeftButton);
    // Fetched again, because the pointer from before belongs to the dialog that was cancelled.
    dialog = m_nav->currentDialog();
    QVERIFY(dialog);
    QTest::mouseClick(dialogButton(dialog, QStringLiteral("删除")), Qt::LeftButton);
    QTRY_VERIFY(!m_nav->currentDialog());
    QCOMPARE(names(), QStringList{QStringLiteral("功德")});
    QCOMPARE(listed(), names());
    QVERIFY(!section()->deleteButton()->isEnabled());
}

void TestPracticeSection::moveUpAndDown()
{
    QString nianfo, libai;
    QCOMPARE(m_book->add(QStringLiteral("念佛"), &nianfo), PracticeNameProblem::none);
    QCOMPARE(m_book->add(QStringLiteral("礼拜"), &libai), PracticeNameProblem::none);
    // 礼拜 is last, so it can't go down. Two moves up take it from 功德, 念佛, 礼拜 through 功德, 礼拜, 念佛 to
    // 礼拜, 功德, 念佛. The choice must travel with it, or the second click would move another practice.
    section()->list()->setCurrentRow(2);
    QVERIFY(!section()->downButton()->isEnabled());
    QTest::mouseClick(section()->upButton(), Qt::LeftButton);
    QCOMPARE(names(), (QStringList{QStringLiteral("功德"), QStringLiteral("礼拜"), QStringLiteral("念佛")}));
    QCOMPARE(listed(), names());
    QCOMPARE(section()->chosenId(), libai);
    QTest::mouseClick(section()->upButton(), Qt::LeftButton);
    QCOMPARE(names().first(), QStringLiteral("礼拜"));
    QVERIFY(!section()->upButton()->isEnabled());
    QTest::mouseClick(section()->downButton(), Qt::LeftButton);
    QCOMPARE(names(), (QStringList{QStringLiteral("功德"), QStringLiteral("礼拜"), QStringLiteral("念佛")}));
    QCOMPARE(section()->chosenId(), libai);
}

// -1, 与设置相同, until set; set by keys, and shown for whichever practice is chosen.
void TestPracticeSection::ownRoundAndGoal()
{
    QString nianfo;
    QCOMPARE(m_book->add(QStringLiteral("念佛"), &nianfo), PracticeNameProblem::none);
    section()->list()->setCurrentRow(1);
    QSpinBox* round = section()->roundSize();
    QCOMPARE(round->accessibleName(), QStringLiteral("“念佛”的每轮次数"));
    round->setFocus();
    // One step up from -1 gives 0, which is a value of its own: no rounds for this practice,
    // whatever the settings say.
    QTest::keyClick(round, Qt::Key_Up);
    QCOMPARE(m_book->find(nianfo)->roundSize, 0);
    QCOMPARE(round->text(), QStringLiteral("不分轮"));
    round->setValue(108);
    QCOMPARE(m_book->find(nianfo)->roundSize, 108);
    section()->dailyGoal()->setValue(1000);
    QCOMPARE(m_book->find(nianfo)->dailyGoal, 1000);
    QCOMPARE(m_book->find(Practice::firstId)->roundSize, -1);
    // 功德 chosen: its own, still as in 设置.
    section()->list()->setCurrentRow(0);
    // It is the same spin box, filled again for the newly chosen practice. Its accessible name
    // changes too, so that a screen reader tells whose number it is.
    QCOMPARE(round->text(), QStringLiteral("与设置相同"));
    QCOMPARE(round->accessibleName(), QStringLiteral("“功德”的每轮次数"));
    section()->list()->setCurrentRow(1);
    QCOMPARE(round->value(), 108);
    QCOMPARE(section()->dailyGoal()->value(), 1000);
    // Stepped down past 0: back to 与设置相同.
    round->setFocus();
    // Page Down takes ten steps at a time: ten presses bring 108 to 8, the eleventh stops at the
    // minimum, -1, and the twelfth changes nothing.
    for (int i = 0; i < 12; ++i)
        QTest::keyClick(round, Qt::Key_PageDown);
    QCOMPARE(m_book->find(nianfo)->roundSize, -1);
    QCOMPARE(round->text(), QStringLiteral("与设置相同"));
}

void TestPracticeSection::everyControlNamedAndReachedByTab()
{
    // With a second practice 删除 and 下移 are enabled on the first row; greyed, they would be left
    // out of the Tab order.
    QCOMPARE(m_book->add(QStringLiteral("念佛")), PracticeNameProblem::none);
    QList<QWidget*> controls{section()->list(),         section()->addButton(), section()->renameButton(),
                             section()->deleteButton(), section()->upButton(),  section()->downButton(),
                             section()->roundSize(),    section()->dailyGoal()};
    section()->list()->setCurrentRow(0);
    for (QWidget* control : controls) {
        QVERIFY2(!control->accessibleName().isEmpty(), qPrintable(control->objectName()));
        QVERIFY(control->focusPolicy() & Qt::TabFocus);
    }
    // Tab from the list runs through the rest in order (上移 is greyed on the first row).
    section()->list()->setFocus(Qt::TabFocusReason);
    QList<QWidget*> reached;
    // Eight controls, less the list where the focus starts and the greyed 上移, leave six presses of
    // Tab.
    for (int i = 0; i < controls.size() - 2; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* at = QApplication::focusWidget();
        // The focus may sit on a widget inside a control, so this climbs to the control itself. If
        // there is none, null is noted and the comparison below fails.
        while (at && !controls.contains(at))
            at = at->parentWidget();
        reached << at;
    }
    QCOMPARE(reached, (QList<QWidget*>{section()->addButton(), section()->renameButton(), section()->deleteButton(),
                                       section()->downButton(), section()->roundSize(), section()->dailyGoal()}));
}

QTEST_MAIN(TestPracticeSection)
#include "tst_practicesection.moc"
