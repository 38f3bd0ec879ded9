/*
 * Runs the system-wide knock shortcut against a fake shortcut service and a real knock screen,
 * with the settings as the control. init() opens the desk and start() builds the object under
 * test, which binds the combination if the setting is on and follows later changes. The fake can
 * accept a bind, hold a combination as taken, refuse after the bind or deliver a press. Results
 * are read from the fake's binding, the knocks recorded, the status text and the captured console
 * lines.
 */
#include "consolecapture.h"
#include "deskfixture.h"
#include "fakes.h"
#include "knockanywhere.h"
#include "knockanywherestatus.h"
#include "settings.h"
#include "windowactions.h"
#include "woodblockview.h"

#include <QTest>

using namespace klb;
using namespace klb::test;

// The knock from anywhere as the settings drive it, over the knock screen and a fake shortcut.
class TestKnockAnywhereSettings final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void offUntilTurnedOn();
    void pressKnocksAsAClick();
    void followsTheSettingsLive();
    void badCombinationReadsAsTheDefault_data();
    void badCombinationReadsAsTheDefault();
    void refusedIsSaidOnce();
    void refusedLaterIsSaidOnce();
    void statusSaysWhatBecameOfIt_data();
    void statusSaysWhatBecameOfIt();
    void takenIsAskedForAgainUntilFree();

private:
    // Kept apart from init() so that a test can first change the settings, the stored entries or
    // the fake, and so choose what the first bind meets.
    void start()
    {
        m_knocker = std::make_unique<KnockAnywhere>(m_shortcut, *m_desk.actions, *m_desk.settings, &m_status);
    }

    KnockScreenDesk m_desk;
    FakeGlobalShortcut m_shortcut;
    KnockAnywhereStatus m_status;
    std::unique_ptr<KnockAnywhere> m_knocker;
    QStringList m_lines;
    // Declared after m_lines, which it writes to, so it is destroyed before the list.
    ConsoleCapture m_capture;
};

void TestKnockAnywhereSettings::init()
{
    // A new fake clears the bind count, the binding and any taken combination left by the test
    // before.
    m_shortcut = FakeGlobalShortcut();
    // Capturing starts before the desk opens, so lines printed during opening are caught as well.
    m_capture.into(&m_lines);
    QVERIFY(m_desk.open());
}

void TestKnockAnywhereSettings::cleanup()
{
    // The knocker refers to the desk's actions and settings, so it must go before the desk closes.
    m_knocker.reset();
    m_desk.close();
    m_capture.release();
}

void TestKnockAnywhereSettings::offUntilTurnedOn()
{
    start();
    // While the setting is off the service is not even asked, which is more than ending up
    // unbound.
    QCOMPARE(m_shortcut.binds, 0);
    QVERIFY(!m_knocker->bound());
    m_desk.settings->setKnockAnywhere(true);
    QVERIFY(m_knocker->bound());
    QCOMPARE(m_shortcut.bound, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_K));
}

void TestKnockAnywhereSettings::pressKnocksAsAClick()
{
    m_desk.settings->setKnockAnywhere(true);
    start();
    m_shortcut.press();
    // The credit is waited for, as it need not have changed when press() returns.
    QTRY_COMPARE(m_desk.home->credit(), 1);
    QCOMPARE(m_desk.record.knocks, 1);
    // One of each sound: a press that went through twice would show here as well as in the knock
    // count.
    QCOMPARE(m_desk.sounds->count(QStringLiteral("qorvane:play")), 1);
    QCOMPARE(m_desk.sounds->count(QStringLiteral("the_great_compassion_mantra:play")), 1);
}

void TestKnockAnywhereSettings::followsTheSettingsLive()
{
    m_desk.settings->setKnockAnywhere(true);
    start();
    m_desk.settings->setKnockAnywhereShortcut(QStringLiteral("Ctrl+Shift+F9"));
    // No restart in between: the change of the setting alone must move the binding.
    QCOMPARE(m_shortcut.bound, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F9));
    m_desk.settings->setKnockAnywhere(false);
    QVERIFY(m_shortcut.bound.isEmpty());
    QVERIFY(!m_knocker->bound());
    m_shortcut.press();
    // Gives a knock that arrives late time to be recorded, so that the zero below means something.
    QTest::qWait(20);
    QCOMPARE(m_desk.record.knocks, 0);
}

void TestKnockAnywhereSettings::badCombinationReadsAsTheDefault_data()
{
    QTest::addColumn<QString>("stored");
    // This parses as a valid key sequence, but of two combinations pressed in turn, and one is
    // required.
    QTest::newRow("two combinations") << QStringLiteral("Ctrl+K, Ctrl+L");
    QTest::newRow("no key") << QStringLiteral("Ctrl+Nothing");
}

void TestKnockAnywhereSettings::badCombinationReadsAsTheDefault()
{
    QFETCH(QString, stored);
    // Written straight into the stored entries before start(), as a hand-edited file would have
    // them, and not through the setter.
    m_desk.settingsFile.entries.insert(Settings::knockAnywhereKey, true);
    m_desk.settingsFile.entries.insert(Settings::knockAnywhereShortcutKey, stored);
    start();
    QCOMPARE(m_shortcut.bound, QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_K));
    // One line naming the key tells the user that the stored value was not used.
    QCOMPARE(m_lines.filter(Settings::knockAnywhereShortcutKey).size(), 1);
}

void TestKnockAnywhereSettings::refusedIsSaidOnce()
{
    // Set before start(), so the very first bind is refused.
    m_shortcut.taken = QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_K);
    m_desk.settings->setKnockAnywhere(true);
    start();
    QVERIFY(!m_knocker->bound());
    QCOMPARE(m_knocker->problem(), QStringLiteral("Ctrl+Alt+K is taken"));
    m_desk.settings->setKnockAnywhere(false);
    m_desk.settings->setKnockAnywhere(true);
    // Turning the setting off and on asks again and is refused again for the same reason, yet the
    // console still has the single line.
    QCOMPARE(m_lines.filter(QStringLiteral("knock anywhere")).size(), 1);
    // The window's own keys still knock.
    QTest::keyClick(m_desk.home->woodblock(), Qt::Key_Space);
    QCOMPARE(m_desk.record.knocks, 1);
}

// A portal's answer after the bind (the user said no): said once, the window's keys knock, the
// combination knocks no more; a change of the settings asks again.
void TestKnockAnywhereSettings::refusedLaterIsSaidOnce()
{
    m_desk.settings->setKnockAnywhere(true);
    start();
    QVERIFY(m_knocker->bound());
    m_shortcut.refuse(QStringLiteral("the desktop refused CTRL+ALT+k"));
    QVERIFY(!m_knocker->bound());
    QCOMPARE(m_knocker->problem(), QStringLiteral("the desktop refused CTRL+ALT+k"));
    // The same refusal a second time must add no line.
    m_shortcut.refuse(QStringLiteral("the desktop refused CTRL+ALT+k"));
    QCOMPARE(m_lines.filter(QStringLiteral("knock anywhere")).size(), 1);
    QTest::keyClick(m_desk.home->woodblock(), Qt::Key_Space);
    m_shortcut.press();
    // The one knock is the space key's; the press after the refusal must add none.
    QCOMPARE(m_desk.record.knocks, 1);

    m_desk.settings->setKnockAnywhereShortcut(QStringLiteral("Ctrl+Shift+F9"));
    // A new combination is a new request, so the earlier refusal no longer counts and the press
    // below makes the second knock.
    QVERIFY(m_knocker->bound());
    m_shortcut.press();
    QCOMPARE(m_desk.record.knocks, 2);
}

// What 设置 shows beside the field: each refusal in Chinese, naming the combination; nothing while
// it holds or is off.
void TestKnockAnywhereSettings::statusSaysWhatBecameOfIt_data()
{
    QTest::addColumn<bool>("on");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<bool>("refusedLater");
    QTest::addColumn<QString>("said");
    QTest::newRow("held") << true << false << false << QString();
    // The combination is taken, but with the setting off it is not asked for, so there is nothing
    // to say.
    QTest::newRow("off") << false << true << false << QString();
    QTest::newRow("taken") << true << true << false
                           << QStringLiteral("Ctrl+Alt+K 已被其他程序占用；它释放后将自动启用。");
    QTest::newRow("refused by the desktop later") << true << false << true << QStringLiteral("桌面未允许 Ctrl+Alt+K。");
}

void TestKnockAnywhereSettings::statusSaysWhatBecameOfIt()
{
    QFETCH(bool, on);
    QFETCH(bool, taken);
    QFETCH(bool, refusedLater);
    QFETCH(QString, said);
    if (taken)
        m_shortcut.taken = QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_K);
    m_desk.settings->setKnockAnywhere(on);
    start();
    // This refusal has to follow start(), since it stands for an answer that comes after a bind
    // that had worked.
    if (refusedLater)
        m_shortcut.refuse(QStringLiteral("the desktop refused CTRL+ALT+k"));
    QCOMPARE(m_status.text(), said);
    // Turned off, nothing is refused any more.
    m_desk.settings->setKnockAnywhere(false);
    QCOMPARE(m_status.text(), QString());
}

// Another program holds the combination, then lets go: it is bound without a word from anyone.
void TestKnockAnywhereSettings::takenIsAskedForAgainUntilFree()
{
    m_shortcut.taken = QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_K);
    m_desk.settings->setKnockAnywhere(true);
    start();
    QVERIFY(!m_knocker->bound());
    QCOMPARE(m_status.refusal(), GlobalShortcut::Refusal::taken);
    // Freeing the combination sends no signal and no setting changes, so only the knocker's own
    // repeated asking can bind it.
    m_shortcut.taken = {};
    // Three intervals leave room for a retry that comes late on a busy machine.
    QTRY_VERIFY_WITH_TIMEOUT(m_knocker->bound(), 3 * int(KnockAnywhere::retryInterval.count()));
    QCOMPARE(m_status.refusal(), GlobalShortcut::Refusal::none);
    m_shortcut.press();
    QCOMPARE(m_desk.record.knocks, 1);
    // Said once on the console, however often it was asked.
    QCOMPARE(m_lines.filter(QStringLiteral("knock anywhere")).size(), 1);
}

QTEST_MAIN(TestKnockAnywhereSettings)
#include "tst_knockanywhere_settings.moc"
