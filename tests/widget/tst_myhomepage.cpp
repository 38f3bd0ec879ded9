/*
 * Checks the knock screen from the outside: what a knock, the sound switch, auto-knock and a reset
 * do to the merit shown, the merit stored, the sounds and the bob. open() fills the fake store,
 * builds a navigator over the fakes and brings up the page; actions then go in through the page's
 * methods, its buttons or raw events. Redraws are queued, so a test calls settle() before it reads
 * what a step led to. Timers tick by hand, sounds go to a log, and console lines are captured as
 * evidence of each bob.
 */
#include "consolecapture.h"
#include "dialogoverlay.h"
#include "fakes.h"
#include "homefixture.h"
#include "iconbutton.h"
#include "knocksession.h"
#include "myapp.h"
#include "myhomepage.h"
#include "navigator.h"
#include "noticeoverlay.h"
#include "settings.h"
#include "woodblockview.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace klb;
using namespace klb::test;

class TestMyHomePage final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void actions_data();
    void actions();
    void newRunShowsStoredValues();
    void meritLine_data();
    void meritLine();
    void soundButtonFollowsSwitch();
    void soundUnavailableSaidOnce();
    void autoKnockButtonShowsStateOnlyWhenAsked();
    void resetDialog_data();
    void resetDialog();
    void notices();
    void restsUntilFirstKnock();
    void everyBuildAfterAKnockBobs();
    void redrawsInOneTurnGiveOneBuild();
    void inputKnocks_data();
    void inputKnocks();
    void aboutButtonCoversAndKeepsTheScreen();

private:
    // Takes the stored values as JSON text; left empty, the store stays as a fresh install has it.
    void open(const QByteArray& stored = {});
    // Runs the event loop for 20 ms, so that queued redraws and store answers land before the next
    // check.
    void settle() { QTest::qWait(20); }
    QJsonObject stored() const;

    std::unique_ptr<FakeMeritStore> m_store;
    std::shared_ptr<SoundLog> m_sounds;
    std::unique_ptr<TimerBoard> m_timers;
    // A plain member that lives across tests, unlike the fakes made anew in init(), so its fields
    // have to be cleared there by hand.
    FakeRecord m_record;
    std::unique_ptr<Navigator> m_nav;
    // Not owned here: the page goes with m_nav, so whoever resets the navigator clears this too.
    MyHomePage* m_page = nullptr;
    // Declared before m_capture, which is given its address, so that it is destroyed after it.
    QStringList m_lines;
    ConsoleCapture m_capture;
};

void TestMyHomePage::init()
{
    m_store = std::make_unique<FakeMeritStore>();
    m_sounds = std::make_shared<SoundLog>();
    m_timers = std::make_unique<TimerBoard>();
    m_record.kept = {};
    m_record.knocks = 0;
    // Started before any page is opened, so the lines of the first build are caught as well.
    m_capture.into(&m_lines);
}

void TestMyHomePage::cleanup()
{
    // The navigator goes first, as its screens were built over the store, the record and the
    // timers.
    m_nav.reset();
    m_page = nullptr;
    m_store.reset();
    // Released last, so that whatever the teardown prints is still captured.
    m_capture.release();
}

void TestMyHomePage::open(const QByteArray& stored)
{
    if (!stored.isEmpty())
        m_store->entries = QJsonDocument::fromJson(stored).object();
    m_nav = knockScreenNavigator(*m_store, m_record, m_timers->factory(), m_sounds);
    // The about button needs a route to go to; a blank widget will do, since the tests look at the
    // navigation and not at that page.
    m_nav->addRoute(QStringLiteral("/about_page"), [](Navigator&) -> QWidget* { return new QWidget; });
    m_page = openKnockScreen(*m_nav);
    QVERIFY2(m_page, "the knock screen did not open");
    settle();
}

QJsonObject TestMyHomePage::stored() const
{
    return m_store->entries;
}

void TestMyHomePage::actions_data()
{
    // k knock, s sound switch, a auto-knock switch, t auto-knock tick, r reset
    QTest::addColumn<QString>("steps");
    QTest::addColumn<qint64>("credit");
    QTest::addColumn<int>("knockPlays");
    QTest::addColumn<int>("mantraPlays");
    QTest::addColumn<int>("mantraStops");
    QTest::addColumn<bool>("mantraPlaying");
    QTest::addColumn<int>("timersRunning");

    // The sound is on in a fresh store, so "s" turns it off. That sends the mantra one stop even
    // though it was not playing, and the knock then counts without a sound.
    QTest::newRow("sound off knock counts silently") << "sk" << qint64(1) << 0 << 0 << 1 << false << 0;
    // Three knocks give three knock sounds but one start of the mantra, which goes on by itself
    // once started.
    QTest::newRow("first knock starts the mantra once") << "kkk" << qint64(3) << 3 << 1 << 0 << true << 0;
    // The first "s" stops the mantra; the second turns the sound back on but starts nothing, so
    // the count of starts stays 1.
    QTest::newRow("sound off then on waits for a knock") << "kss" << qint64(1) << 1 << 1 << 1 << false << 0;
    QTest::newRow("sound back on, knock restarts mantra") << "kssk" << qint64(2) << 2 << 2 << 1 << true << 0;
    // Switching on does not knock by itself: the credit of 3 comes from the three ticks.
    QTest::newRow("auto-knock ticks knock like clicks") << "attt" << qint64(3) << 3 << 1 << 0 << true << 1;
    QTest::newRow("auto-knock off stops both sounds") << "atta" << qint64(2) << 2 << 1 << 1 << false << 0;
    QTest::newRow("after auto-knock off, knock restarts mantra") << "atak" << qint64(2) << 2 << 2 << 1 << true << 0;
    QTest::newRow("auto-knock counts with sound off") << "satt" << qint64(2) << 0 << 0 << 1 << false << 1;
    // Each of the two switch-offs sends a stop, though no tick came and nothing played, and no
    // timer is left running.
    QTest::newRow("auto-knock on off twice leaves nothing") << "aaaa" << qint64(0) << 0 << 0 << 2 << false << 0;
    // Two ticks make 2, the reset makes 0 and the last tick 1. The three knock sounds still count,
    // and the mantra is neither stopped nor started again.
    QTest::newRow("reset while auto-knock then tick") << "attrt" << qint64(1) << 3 << 1 << 0 << true << 1;
    QTest::newRow("reset keeps sounds going") << "kr" << qint64(0) << 1 << 1 << 0 << true << 0;
}

void TestMyHomePage::actions()
{
    QFETCH(QString, steps);
    open();
    for (QChar step : steps) {
        switch (step.unicode()) {
        case 'k':
            m_page->add();
            break;
        case 's':
            m_page->toggleSound();
            break;
        case 'a':
            m_page->toggleAutoKnock();
            break;
        case 't':
            // Fires the timers directly, so no row has to wait out the real period.
            m_timers->tickAll();
            break;
        case 'r':
            m_page->resetMerit();
            break;
        }
        // After every step, not once at the end, so that steps in a row are not merged into one
        // redraw.
        settle();
    }
    QTEST(m_page->credit(), "credit");
    QTEST(m_sounds->count(QStringLiteral("qorvane:play")), "knockPlays");
    QTEST(m_sounds->count(QStringLiteral("the_great_compassion_mantra:play")), "mantraPlays");
    QTEST(m_sounds->count(QStringLiteral("the_great_compassion_mantra:stop")), "mantraStops");
    QTEST(m_page->mantraPlaying(), "mantraPlaying");
    // Counts the timers still going, which shows whether switching off really ended one.
    QTEST(m_timers->running(), "timersRunning");
    for (const auto& timer : m_timers->timers)
        QCOMPARE(timer->period, std::chrono::milliseconds(2000));

    QFETCH(qint64, credit);
    // toInteger() gives 0 for a missing key, so this holds both for a fresh store and for one
    // whose credit a reset took out.
    QCOMPARE(stored().value(QStringLiteral("credit")).toInteger(), credit);
    QCOMPARE(m_page->meritLabel()->text(), QStringLiteral("当前功德: %1").arg(credit));
    // Every knock, clicked or automatic, is in the record; a reset takes none out.
    QCOMPARE(m_record.knocks, int(steps.count(u'k') + steps.count(u't')));
}

void TestMyHomePage::newRunShowsStoredValues()
{
    open(R"({"credit":42,"sound":false})");
    QCOMPARE(m_page->credit(), 42);
    QCOMPARE(m_page->soundOn(), false);
    QCOMPARE(m_page->mantraPlaying(), false);
    // Stored merit is not a knock: with 42 loaded the block still rests.
    QCOMPARE(m_page->knockControl(), KnockInstruction::hold);
    // Sources and loop mode are set up front; nothing plays before a knock.
    QCOMPARE(m_sounds->calls,
             QStringList({QStringLiteral("qorvane:source"), QStringLiteral("the_great_compassion_mantra:source"),
                          QStringLiteral("the_great_compassion_mantra:loop")}));
}

void TestMyHomePage::meritLine_data()
{
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("text");
    QTest::newRow("fresh install") << QByteArray() << QStringLiteral("当前功德: 0");
    QTest::newRow("1024, no separators") << QByteArray(R"({"credit":1024})") << QStringLiteral("当前功德: 1024");
    QTest::newRow("123456789, no separators")
        << QByteArray(R"({"credit":123456789})") << QStringLiteral("当前功德: 123456789");
    // 2.5 is a number but not a whole one; it is not rounded to 2 or 3 but treated as no credit at
    // all.
    QTest::newRow("wrong kind shows 0") << QByteArray(R"({"credit":2.5})") << QStringLiteral("当前功德: 0");
}

void TestMyHomePage::meritLine()
{
    QFETCH(QByteArray, stored);
    open(stored);
    QTEST(m_page->meritLabel()->text(), "text");
    QCOMPARE(m_page->meritLabel()->font().weight(), QFont::Bold);
    QCOMPARE(m_page->meritLabel()->font().pixelSize(), 16);
    // Written with the alpha byte first: FF, then the red, green and blue.
    QCOMPARE(m_page->meritLabel()->palette().color(QPalette::WindowText), QColor(0xFFFAEBD7));
    QCOMPARE(m_page->meritLabel()->height(), 20);
}

void TestMyHomePage::soundButtonFollowsSwitch()
{
    open(R"({"sound":false})");
    auto* button = m_page->findChild<IconButton*>(QStringLiteral("soundButton"));
    QVERIFY(button);
    // The icon shows the state the sound is in, not what a click would do: muted while the switch
    // is off.
    QCOMPARE(button->iconPath(), QStringLiteral(":/assets/svg/mute.svg"));
    QTest::mouseClick(button, Qt::LeftButton);
    settle();
    QCOMPARE(button->iconPath(), QStringLiteral(":/assets/svg/sound.svg"));
    QCOMPARE(stored().value(QStringLiteral("sound")), QJsonValue(true));
    QTest::mouseClick(button, Qt::LeftButton);
    settle();
    QCOMPARE(button->iconPath(), QStringLiteral(":/assets/svg/mute.svg"));
    QCOMPARE(stored().value(QStringLiteral("sound")), QJsonValue(false));
}

// No sound server: said once in the window, the switch keeping the user's choice; said again only
// after the server came back and went again.
void TestMyHomePage::soundUnavailableSaidOnce()
{
    open(R"({"sound":true})");
    auto* session = m_nav->findChild<KnockSession*>();
    auto* button = m_page->findChild<IconButton*>(QStringLiteral("soundButton"));
    QVERIFY(session && button);
    // Shares the page's log but is a separate output, there to report that the device went or came
    // back.
    FakeSoundOutput output(m_sounds);
    session->followSound(output);
    // Checks the pointer first, as there may be no notice before the first one is shown.
    const auto noticeShown = [this] { return m_nav->notice() && m_nav->notice()->isVisible(); };
    const QString unavailable = QStringLiteral("声音设备不可用");

    output.report(false);
    QVERIFY(noticeShown());
    QCOMPARE(m_nav->notice()->text(), unavailable);
    // Losing the device must not change the switch, its icon or the stored value: those are the
    // user's choice.
    QVERIFY(session->soundOn());
    QCOMPARE(button->iconPath(), QStringLiteral(":/assets/svg/sound.svg"));
    QCOMPARE(stored().value(QStringLiteral("sound")), QJsonValue(true));

    // Knocks, the switch turned off and on again, the output saying it again: nothing more is said.
    m_nav->notice()->hide();
    // A second false with no true in between is the same outage, so it stays quiet.
    output.report(false);
    QTest::mouseClick(m_page->findChild<WoodblockView*>(), Qt::LeftButton);
    // Off and on again during an outage that has already been announced: turning the sound on must
    // not bring the notice back.
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::mouseClick(button, Qt::LeftButton);
    settle();
    QVERIFY(!noticeShown());
    QVERIFY(session->soundOn());

    // Back: nothing said; gone again while switched off: said when the user turns it on.
    output.report(true);
    // The return itself is silent, but it ends the outage, so the next loss may be announced
    // again.
    QVERIFY(!noticeShown());
    QTest::mouseClick(button, Qt::LeftButton);
    output.report(false);
    // With the sound off the loss does not matter to the user yet, so the notice is held back, not
    // dropped.
    QVERIFY(!noticeShown());
    QTest::mouseClick(button, Qt::LeftButton);
    QVERIFY(noticeShown());
    QCOMPARE(m_nav->notice()->text(), unavailable);
}

// As it always was, the auto-knock button looks the same on and off (the notices say it); with
// 显示自动叩灵板状态 it is drawn filled while on, switched live. Its checked state is there either way.
void TestMyHomePage::autoKnockButtonShowsStateOnlyWhenAsked()
{
    MemorySettingsStore file;
    Settings settings(file);
    // Built here and not through open(), which passes no settings to the navigator.
    m_nav = knockScreenNavigator(*m_store, m_record, m_timers->factory(), m_sounds, &settings);
    m_page = openKnockScreen(*m_nav);
    QVERIFY(m_page);
    auto* session = m_nav->findChild<KnockSession*>();
    auto* button = m_page->findChild<IconButton*>(QStringLiteral("autoKnockButton"));
    QVERIFY(session && button);
    // The look when off is the reference; the later grabs are compared with it pixel by pixel.
    const QImage off = button->grab().toImage();

    session->setAutoKnockOn(true);
    QVERIFY(button->isChecked());
    QCOMPARE(button->grab().toImage(), off);
    settings.setShowAutoKnockState(true);
    // No settle() before this: the open button takes up the setting at once, without the page
    // being built again.
    QVERIFY(button->grab().toImage() != off);
    session->setAutoKnockOn(false);
    QVERIFY(!button->isChecked());
    QCOMPARE(button->grab().toImage(), off);
    session->setAutoKnockOn(true);
    QVERIFY(button->grab().toImage() != off);
    settings.setShowAutoKnockState(false);
    QCOMPARE(button->grab().toImage(), off);
    // Turning it off stores an explicit false and does not remove the key.
    QCOMPARE(file.entries.value(Settings::showAutoKnockStateKey), QVariant(false));
    // The navigator was given the address of the local settings, which are gone by the time
    // cleanup() runs, so it has to be destroyed here.
    m_nav.reset();
    m_page = nullptr;
}

void TestMyHomePage::resetDialog_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<qint64>("credit");
    QTest::newRow("确定 resets") << "确定" << qint64(0);
    QTest::newRow("取消 keeps") << "取消" << qint64(5);
    QTest::newRow("scrim click keeps") << "scrim" << qint64(5);
    QTest::newRow("escape keeps") << "escape" << qint64(5);
}

void TestMyHomePage::resetDialog()
{
    QFETCH(QString, how);
    open(R"({"credit":5})");
    QTest::mouseClick(m_page->findChild<IconButton*>(QStringLiteral("resetButton")), Qt::LeftButton);
    DialogOverlay* dialog = m_nav->currentDialog();
    QVERIFY(dialog);
    QCOMPARE(dialog->title(), QStringLiteral("重置"));
    QCOMPARE(dialog->message(), QStringLiteral("您确定要重置功德吗?"));
    const auto buttons = dialog->card()->findChildren<QPushButton*>();
    QCOMPARE(buttons.size(), 2);
    // The list follows the order in the widget tree, so the position is checked too: 取消 stands on
    // the left.
    QVERIFY(buttons[0]->x() < buttons[1]->x());
    QCOMPARE(buttons[0]->text(), QStringLiteral("取消"));
    QCOMPARE(buttons[1]->text(), QStringLiteral("确定"));

    // The point (5, 5) is near the overlay's corner, out on the scrim and off the card.
    if (how == u"scrim")
        QTest::mouseClick(dialog, Qt::LeftButton, {}, QPoint(5, 5));
    else if (how == u"escape")
        QTest::keyClick(dialog, Qt::Key_Escape);
    else
        QTest::mouseClick(how == u"确定" ? buttons[1] : buttons[0], Qt::LeftButton);
    settle();

    QVERIFY(!m_nav->currentDialog());
    QTEST(m_page->credit(), "credit");
    QFETCH(qint64, credit);
    // A reset removes the key and does not write 0, so the store has a credit only where the
    // dialog was turned down.
    QCOMPARE(stored().contains(QStringLiteral("credit")), credit != 0);
    // The screen takes knocks again.
    m_page->add();
    settle();
    // 1 after a reset, 6 where the 5 was kept.
    QCOMPARE(m_page->credit(), credit + 1);
}

void TestMyHomePage::notices()
{
    open();
    auto* loop = m_page->findChild<IconButton*>(QStringLiteral("autoKnockButton"));
    QTest::mouseClick(loop, Qt::LeftButton);
    QVERIFY(m_nav->notice()->isVisible());
    QCOMPARE(m_nav->notice()->text(), QStringLiteral("已开启自动叩灵板"));
    // The first notice is still up; the second click has to replace its text at once, without
    // waiting for its time to run out.
    QTest::mouseClick(loop, Qt::LeftButton);
    QCOMPARE(m_nav->notice()->text(), QStringLiteral("已关闭自动叩灵板"));
    // Along the bottom edge, and gone by itself.
    QVERIFY(m_nav->notice()->geometry().bottom() > m_nav->height() * 3 / 4);
    // Waits the full display time plus 2 seconds of slack for a slow machine.
    QTRY_VERIFY_WITH_TIMEOUT(!m_nav->notice()->isVisible(), NoticeOverlay::displayMs + 2000);
}

void TestMyHomePage::restsUntilFirstKnock()
{
    open();
    // Each toggle is settled on its own, so opening and two toggles give at least three builds,
    // none of them from a knock.
    m_page->toggleSound();
    settle();
    m_page->toggleSound();
    settle();
    m_page->woodblock()->repaint();
    QVERIFY(m_page->buildCount() >= 3);
    QCOMPARE(m_page->knockControl(), KnockInstruction::hold);
    QVERIFY(!m_page->woodblock()->isAnimating());
    // Without this the loop below would pass on an empty list and prove nothing.
    QVERIFY(!m_lines.isEmpty());
    for (const QString& line : std::as_const(m_lines))
        QCOMPARE(line, QStringLiteral("0"));
}

void TestMyHomePage::everyBuildAfterAKnockBobs()
{
    open();
    m_page->add();
    settle();
    // The knock's own bob has to end before the lines are cleared, or its output would be counted
    // with that of the redraw.
    QTRY_VERIFY(!m_page->woodblock()->isAnimating());
    m_lines.clear();
    m_page->toggleSound(); // redraws, and so bobs, without counting
    settle();
    QVERIFY(m_page->woodblock()->isAnimating());
    QCOMPARE(m_page->credit(), 1);
    QTRY_VERIFY(!m_page->woodblock()->isAnimating());
    // One line per bob: a second one would mean that the redraw had started the bob twice.
    QCOMPARE(m_lines.count(QStringLiteral("触发了。。。。")), 1);
    QCOMPARE(m_lines.last(), QStringLiteral("-10"));
}

void TestMyHomePage::redrawsInOneTurnGiveOneBuild()
{
    open();
    const int before = m_page->buildCount();
    m_page->add(); // a knock asks for up to three redraws
    m_page->toggleSound();
    m_page->toggleSound();
    settle();
    // Three calls without a turn of the event loop between them: the redraws they ask for are
    // merged, and just one build follows.
    QCOMPARE(m_page->buildCount(), before + 1);
}

void TestMyHomePage::inputKnocks_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<qint64>("credit");
    QTest::newRow("press on the block") << "press" << qint64(1);
    QTest::newRow("fast second press arrives as double click") << "double" << qint64(2);
    QTest::newRow("press beside the block") << "beside" << qint64(0);
    QTest::newRow("press on a transparent corner of its box") << "corner" << qint64(0);
    QTest::newRow("press just off its drawn edge") << "edge" << qint64(1);
    // Pairs with the row above it: together they fix how far outside the drawn edge a press may
    // land and still count.
    QTest::newRow("press a little further off its edge") << "off edge" << qint64(0);
    QTest::newRow("right button") << "right" << qint64(0);
    QTest::newRow("space") << "space" << qint64(1);
    QTest::newRow("enter") << "enter" << qint64(1);
    QTest::newRow("held key repeats once") << "repeat" << qint64(1);
}

void TestMyHomePage::inputKnocks()
{
    QFETCH(QString, input);
    open();
    WoodblockView* block = m_page->woodblock();
    const QPoint centre = block->blockRect().center();
    if (input == u"press") {
        QTest::mouseClick(block, Qt::LeftButton, {}, centre);
    } else if (input == u"double") {
        QTest::mouseClick(block, Qt::LeftButton, {}, centre);
        // Qt delivers the second press of a fast pair as a double click and not as a press, so a
        // block that listened to presses alone would count 1 here.
        QMouseEvent dbl(QEvent::MouseButtonDblClick, centre, block->mapToGlobal(centre), Qt::LeftButton, Qt::LeftButton,
                        Qt::NoModifier);
        QApplication::sendEvent(block, &dbl);
    } else if (input == u"beside") {
        QTest::mouseClick(block, Qt::LeftButton, {}, QPoint(5, 5));
    } else if (input == u"corner") {
        // Inside the block's rectangle but on a transparent part of the image, so the hit test has
        // to go by the drawn shape and not by the box.
        QTest::mouseClick(block, Qt::LeftButton, {}, block->blockRect().topLeft() + QPoint(4, 4));
    } else if (input == u"edge") {
        // The body's left edge is at x = 10 of the 100 px image, halfway down its side at y = 60.
        QTest::mouseClick(block, Qt::LeftButton, {}, block->blockRect().topLeft() + QPoint(8, 60));
    } else if (input == u"off edge") {
        // 10 - 4 = 6 px outside the edge, against 10 - 8 = 2 px in the case above, so the
        // tolerance lies between the two.
        QTest::mouseClick(block, Qt::LeftButton, {}, block->blockRect().topLeft() + QPoint(4, 60));
    } else if (input == u"right") {
        QTest::mouseClick(block, Qt::RightButton, {}, centre);
    } else if (input == u"space") {
        QTest::keyClick(block, Qt::Key_Space);
    } else if (input == u"enter") {
        QTest::keyClick(block, Qt::Key_Return);
    } else if (input == u"repeat") {
        QTest::keyPress(block, Qt::Key_Space);
        // The final true marks it as an auto-repeat. It is sent twice between one press and one
        // release, and the three presses together must give a single knock.
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), true);
        QApplication::sendEvent(block, &repeat);
        QApplication::sendEvent(block, &repeat);
        QTest::keyRelease(block, Qt::Key_Space);
    }
    settle();
    QTEST(m_page->credit(), "credit");
}

void TestMyHomePage::aboutButtonCoversAndKeepsTheScreen()
{
    open();
    // Switching on adds no merit, so the 1 checked at the end can come only from the tick made
    // while the page is covered.
    m_page->toggleAutoKnock();
    QTest::mouseClick(m_page->findChild<IconButton*>(QStringLiteral("aboutButton")), Qt::LeftButton);
    // The new page lies on top of the knock screen and does not replace it.
    QCOMPARE(m_nav->screenCount(), 2);
    QVERIFY(!m_page->isVisible());
    m_timers->tickAll(); // still counting while covered
    settle();
    m_nav->pop();
    // The very same page object comes back, so its state was kept and not loaded again.
    QCOMPARE(m_nav->currentScreen(), m_page);
    QVERIFY(m_page->isVisible());
    QCOMPARE(m_page->credit(), 1);
    QVERIFY(m_page->autoKnockOn());
}

QTEST_MAIN(TestMyHomePage)
#include "tst_myhomepage.moc"
