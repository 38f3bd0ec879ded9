/*
 * Drives the small woodblock window that takes the place of the main window, built over a knock
 * screen made of fakes. A knock given on it lands in the fake record, the home page's credit and
 * the sound log, which is where the tests look for it. init() opens the desk and builds the window
 * without showing it; a test that needs it on screen calls open() and waits for it before sending
 * events or grabbing pixels. The window has to go before the desk whose parts it was built from.
 */
#include "deskfixture.h"
#include "fakes.h"
#include "miniwoodblock.h"
#include "myapp.h"
#include "myhomepage.h"
#include "navigator.h"
#include "settings.h"
#include "windowactions.h"
#include "woodblockview.h"

#include <QApplication>
#include <QLabel>
#include <QMenu>
#include <QTest>

using namespace klb;
using namespace klb::test;

// 小木板 over the knock screen, offscreen, against the fakes.
class TestMiniWoodblock final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void place_data();
    void place();
    void opensInPlaceOfTheWindow();
    void clickKnocksOnce();
    void hiddenItNeverBobs();
    void dragMovesAndNeverKnocks();
    void keys_data();
    void keys();
    void menu();
    void darkFace();
    void keepsItsPlace();

private:
    void sendMouse(QEvent::Type type, QPoint at);
    int knocks() const { return m_desk.record.knocks; }

    // Declared before m_mini, so that even without cleanup() the window is destroyed first.
    KnockScreenDesk m_desk;
    std::unique_ptr<MiniWoodblock> m_mini;
    // Global position of the woodblock's top left corner at the last press; sendMouse() measures
    // later events of the same drag from it.
    QPoint m_blockAtPress;
};

void TestMiniWoodblock::init()
{
    QVERIFY(m_desk.open());
    // The desk's pointers are dereferenced here, so this must come after the check that it opened.
    m_mini = std::make_unique<MiniWoodblock>(*m_desk.nav, *m_desk.session, *practiceBookOf(*m_desk.nav),
                                             *m_desk.actions, *m_desk.settings);
}

void TestMiniWoodblock::cleanup()
{
    m_mini.reset();
    m_desk.close();
}

// What a real pointer sends, straight to the woodblock: global positions from where the window
// was at the press, as the pointer does not move with it.
void TestMiniWoodblock::sendMouse(QEvent::Type type, QPoint at)
{
    WoodblockView* block = m_mini->woodblock();
    // Taken at the press alone. Were it read again on each move, a window that had followed the
    // pointer by 10 px would add those 10 px to the next global position, and the drag would run
    // ahead of the pointer.
    if (type == QEvent::MouseButtonPress)
        m_blockAtPress = block->mapToGlobal(QPoint(0, 0));
    // As in Qt's own events, a move names no button as its cause but still has the left one held,
    // while a release names the left one and has none held.
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(type, at, m_blockAtPress + at, button, held, Qt::NoModifier);
    // Delivered before the call returns, so a test can check the effect on its next line.
    QApplication::sendEvent(block, &event);
}

void TestMiniWoodblock::place_data()
{
    QTest::addColumn<std::optional<QRect>>("saved");
    QTest::addColumn<QList<QRect>>("screens");
    QTest::addColumn<QRect>("placed");
    // The second screen starts at x = 1280, where the first ends, so a rectangle can lie across
    // both.
    const QRect screen(0, 0, 1280, 800);
    const QRect second(1280, 0, 1920, 1080);
    // 24 px in from the right and bottom edges of the first screen: x = 1096, y = 596.
    const QRect corner(1280 - 24 - 160, 800 - 24 - 180, 160, 180);
    QTest::newRow("first run: the bottom right corner") << std::optional<QRect>() << QList{screen} << corner;
    QTest::newRow("where it was") << std::optional(QRect(100, 200, 160, 180)) << QList{screen}
                                  << QRect(100, 200, 160, 180);
    // Kept because x 2000 to 2160 and y 500 to 680 lie wholly inside the second screen.
    QTest::newRow("on the second screen")
        << std::optional(QRect(2000, 500, 160, 180)) << QList{screen, second} << QRect(2000, 500, 160, 180);
    QTest::newRow("that screen is gone") << std::optional(QRect(2000, 500, 160, 180)) << QList{screen} << corner;
    // 1200 + 160 = 1360, which is 80 px past the right edge, so the saved place is given up and
    // not just pushed back in.
    QTest::newRow("half off the edge") << std::optional(QRect(1200, 100, 160, 180)) << QList{screen} << corner;
    // The two screens together cover this rectangle, but neither holds it whole; the corner used
    // is the first screen's.
    QTest::newRow("across two screens") << std::optional(QRect(1200, 100, 160, 180)) << QList{screen, second} << corner;
    // The position would fit, yet a saved size other than 160 x 180 makes the whole rectangle
    // count as unusable.
    QTest::newRow("another size") << std::optional(QRect(100, 200, 300, 300)) << QList{screen} << corner;
    // The corner sum would give x = 120 - 24 - 160 = -64 and y = 100 - 24 - 180 = -104; the window
    // goes to the screen's top left instead, at its full size.
    QTest::newRow("a screen too small") << std::optional<QRect>() << QList{QRect(0, 0, 120, 100)}
                                        << QRect(0, 0, 160, 180);
}

void TestMiniWoodblock::place()
{
    QFETCH(std::optional<QRect>, saved);
    QFETCH(QList<QRect>, screens);
    QFETCH(QRect, placed);
    // Called on the class with the screens as plain rectangles, so the rows do not depend on the
    // display the test runs on.
    QCOMPARE(MiniWoodblock::place(saved, screens), placed);
}

void TestMiniWoodblock::opensInPlaceOfTheWindow()
{
    // Knocked before the window opens: the label has to show merit it did not see being made.
    m_desk.home->add();
    m_mini->open();
    QVERIFY(QTest::qWaitForWindowExposed(m_mini.get()));
    QVERIFY(!m_desk.nav->isVisible());
    QCOMPARE(m_mini->size(), MiniWoodblock::windowSize);
    QVERIFY(m_mini->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(m_mini->windowFlags().testFlag(Qt::FramelessWindowHint));
    QTRY_COMPARE(m_mini->meritLabel()->text(), QStringLiteral("当前功德: 1"));
    // For docs/: KLB_WIDGET_SHOTS=DIR keeps what it looks like.
    if (const QString shots = qEnvironmentVariable("KLB_WIDGET_SHOTS"); !shots.isEmpty())
        m_mini->grab().save(shots + QStringLiteral("/mini-woodblock.png"));
    // Named for a screen reader as the knock screen's woodblock is.
    QCOMPARE(m_mini->woodblock()->accessibleName(), m_desk.home->woodblock()->accessibleName());
    m_mini->backToMain();
    QVERIFY(m_desk.nav->isVisible());
    QVERIFY(!m_mini->isVisible());
}

// One knock exactly as on the knock screen, given on the release; the bob follows.
void TestMiniWoodblock::clickKnocksOnce()
{
    m_mini->open();
    QVERIFY(QTest::qWaitForWindowExposed(m_mini.get()));
    const QPoint centre = m_mini->woodblock()->blockRect().center();
    sendMouse(QEvent::MouseButtonPress, centre);
    QCOMPARE(knocks(), 0);
    sendMouse(QEvent::MouseButtonRelease, centre);
    QCOMPARE(knocks(), 1);
    // The record is checked at once, but the credit and the label are polled, as they may need
    // turns of the event loop.
    QTRY_COMPARE(m_desk.home->credit(), 1);
    QCOMPARE(m_desk.sounds->count(QStringLiteral("qorvane:play")), 1);
    QVERIFY(m_desk.home->mantraPlaying());
    QCOMPARE(m_desk.sounds->count(QStringLiteral("the_great_compassion_mantra:play")), 1);
    QTRY_COMPARE(m_mini->meritLabel()->text(), QStringLiteral("当前功德: 1"));
    QVERIFY(m_mini->woodblock()->animation().isRunning());
    // A click beside the drawn block is no knock.
    sendMouse(QEvent::MouseButtonPress, QPoint(2, 2));
    sendMouse(QEvent::MouseButtonRelease, QPoint(2, 2));
    QCOMPARE(knocks(), 1);
}

// Closed, it follows the count but not the bob: no frames for no one, no runs on the console.
void TestMiniWoodblock::hiddenItNeverBobs()
{
    // open() is not called in this test, so the window stays hidden while the knocks come from the
    // home page.
    for (int i = 0; i < 3; ++i)
        m_desk.home->add();
    QTRY_COMPARE(m_mini->meritLabel()->text(), QStringLiteral("当前功德: 3"));
    QVERIFY(m_desk.home->woodblock()->isAnimating());
    QVERIFY(!m_mini->woodblock()->isAnimating());
    QVERIFY(!m_mini->woodblock()->isTicking());
}

void TestMiniWoodblock::dragMovesAndNeverKnocks()
{
    m_mini->open();
    QVERIFY(QTest::qWaitForWindowExposed(m_mini.get()));
    const QPoint before = m_mini->pos();
    const QPoint centre = m_mini->woodblock()->blockRect().center();
    // One pixel more than the distance at which a drag starts; with a distance of 10, far is 11.
    const int far = QApplication::startDragDistance() + 1;
    sendMouse(QEvent::MouseButtonPress, centre);
    // Within the drag distance it is still a click.
    sendMouse(QEvent::MouseMove, centre + QPoint(far - 2, 0));
    // With a distance of 10 that move was 9 px, one short of a drag.
    QCOMPARE(m_mini->pos(), before);
    sendMouse(QEvent::MouseMove, centre + QPoint(far, 0));
    // Offsets count from the press and do not add up: the pointer ends at (far + 30, 20), not at
    // the sum of both moves.
    sendMouse(QEvent::MouseMove, centre + QPoint(far + 30, 20));
    sendMouse(QEvent::MouseButtonRelease, centre + QPoint(far + 30, 20));
    QCOMPARE(knocks(), 0);
    // The window makes up the pixels spent before the drag began: with a distance of 10 it ends
    // (41, 20) from its start.
    QTRY_COMPARE(m_mini->pos(), before + QPoint(far + 30, 20));
    // Saved by the drag itself, as the window has not been closed yet.
    QCOMPARE(m_desk.settings->miniWindowGeometry(), m_mini->geometry());
}

void TestMiniWoodblock::keys_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Space") << int(Qt::Key_Space);
    QTest::newRow("Return") << int(Qt::Key_Return);
}

// Once per press, however long it is held.
void TestMiniWoodblock::keys()
{
    QFETCH(int, key);
    m_mini->open();
    // Waits for active, not just exposed: without an active window there is no focus widget to
    // send keys to.
    QVERIFY(QTest::qWaitForWindowActive(m_mini.get()));
    QWidget* focused = QApplication::focusWidget();
    QCOMPARE(focused, m_mini->woodblock());
    QTest::keyPress(focused, Qt::Key(key));
    for (int i = 0; i < 3; ++i) {
        // The last argument marks the event as an auto-repeat, as a held key sends.
        QKeyEvent repeat(QEvent::KeyPress, key, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(focused, &repeat);
    }
    QTest::keyRelease(focused, Qt::Key(key));
    QCOMPARE(knocks(), 1);
    QTest::keyClick(focused, Qt::Key(key));
    QCOMPARE(knocks(), 2);
    QTest::keyClick(focused, Qt::Key_Escape);
    QVERIFY(!m_mini->isVisible());
    QVERIFY(m_desk.nav->isVisible());
}

void TestMiniWoodblock::menu()
{
    m_mini->open();
    QVERIFY(QTest::qWaitForWindowExposed(m_mini.get()));
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), m_mini->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(m_mini.get(), &event);
    // Looked up as soon as sendEvent() returns, so the menu must not be opened with a blocking
    // exec().
    auto* menu = m_mini->findChild<QMenu*>(QStringLiteral("miniMenu"));
    QVERIFY(menu);
    QStringList texts;
    for (QAction* action : menu->actions())
        texts << action->text();
    QCOMPARE(texts,
             (QStringList{QStringLiteral("回到主窗口"), QStringLiteral("自动叩灵板"), QStringLiteral("关闭小木板")}));
    QVERIFY(!menu->actions().at(1)->isChecked());
    // Actions are picked by position, which the comparison of the texts above has pinned. The menu
    // must outlive this trigger, as it is used again below.
    menu->actions().at(1)->trigger();
    QVERIFY(m_desk.home->autoKnockOn());
    menu->actions().at(2)->trigger();
    QVERIFY(!m_mini->isVisible());
    QVERIFY(m_desk.nav->isVisible());
}

// In the dark scheme and back: its face, the merit's ink and its menu.
void TestMiniWoodblock::darkFace()
{
    const ColorScheme dark = ColorScheme::darkFromSeed(MyApp::seedColour);
    m_mini->open();
    QVERIFY(QTest::qWaitForWindowExposed(m_mini.get()));
    // The point (2, 2) lies beside the drawn block, so its pixel is the bare face colour.
    QCOMPARE(m_mini->grab().toImage().pixel(2, 2), FaceColours::light().face);
    m_mini->setFace(FaceColours::of(dark));
    m_mini->setMenuScheme(&dark);
    QCOMPARE(m_mini->grab().toImage().pixel(2, 2), FaceColours::of(dark).face);
    // The ink comes from the scheme's primary colour here, and from the light face's own ink once
    // it is back.
    QCOMPARE(m_mini->meritLabel()->palette().color(QPalette::WindowText).rgb(), dark.primary);
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10), m_mini->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(m_mini.get(), &event);
    auto* menu = m_mini->findChild<QMenu*>(QStringLiteral("miniMenu"));
    QVERIFY(menu);
    QCOMPARE(menu->palette().color(QPalette::Window).rgb(), dark.background);
    menu->close();

    m_mini->setFace(FaceColours::light());
    m_mini->setMenuScheme(nullptr);
    QCOMPARE(m_mini->grab().toImage().pixel(2, 2), FaceColours::light().face);
    QCOMPARE(m_mini->meritLabel()->palette().color(QPalette::WindowText).rgb(), FaceColours::light().ink);
}

// Across runs: the place is in the settings, read by the next one.
void TestMiniWoodblock::keepsItsPlace()
{
    m_mini->open();
    QVERIFY(QTest::qWaitForWindowExposed(m_mini.get()));
    const QRect moved(QPoint(40, 60), MiniWoodblock::windowSize);
    // Moved without any mouse event, so keeping the place must not depend on the end of a drag.
    m_mini->setGeometry(moved);
    m_mini->backToMain();
    // The first window is gone before the second is built; the desk's settings are what carries
    // the place over.
    m_mini.reset();
    MiniWoodblock next(*m_desk.nav, *m_desk.session, *practiceBookOf(*m_desk.nav), *m_desk.actions, *m_desk.settings);
    next.open();
    QVERIFY(QTest::qWaitForWindowExposed(&next));
    QCOMPARE(next.geometry(), moved);
}

QTEST_MAIN(TestMiniWoodblock)
#include "tst_miniwoodblock.moc"
