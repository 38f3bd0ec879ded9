/*
 * Opens the settings page from a real knock screen and checks it against a Settings object over an
 * in-memory store. Values go in as raw entries in the store, through the setters, or as keys sent
 * to the page's controls; they are read back from the controls, from Settings and from the store's
 * entries, which tells a value shown from a value written. open() does the common steps, and what
 * a test wants the page to start with has to be set before it. Two tests build the navigator
 * themselves, one to pass a shortcut status to the page and one to try the ways into it.
 */
#include "consolecapture.h"
#include "fakes.h"
#include "homefixture.h"
#include "knockanywherestatus.h"
#include "navigator.h"
#include "noticeoverlay.h"
#include "settings.h"
#include "settingspage.h"
#include "settingsspy.h"
#include "woodblockview.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QTest>

using namespace klb;
using namespace klb::test;

class TestSettingsPage final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void everyControlByTab();
    void shows_data();
    void shows();
    void keyboardChanges_data();
    void keyboardChanges();
    void customRound_data();
    void customRound();
    void closeToTrayNeedsTheIcon();
    void badValuesStayAsWritten_data();
    void badValuesStayAsWritten();
    void followsChangesElsewhere();
    void shortcutField_data();
    void shortcutField();
    void recordsTheKeysPressed_data();
    void recordsTheKeysPressed();
    void recordingLetsTabGo();
    void refusalShownBesideTheField();
    void backKeys_data();
    void backKeys();
    void reachedFromTheKnockScreen_data();
    void reachedFromTheKnockScreen();

private:
    // The tests that pass false send no keys and change nothing by focus; those that type or press
    // keys leave it true.
    void open(bool active = true);
    // Null while another screen is on top. Waiting for it to be non-null is how the tests know
    // that the page has arrived, and a later check that they are still on it.
    SettingsPage* page() const { return qobject_cast<SettingsPage*>(m_nav->currentScreen()); }
    template <typename T>
    T* control(const QString& name) const
    {
        // Null when the page is not on top, or when no child has both that object name and that
        // type.
        return page() ? page()->findChild<T*>(name) : nullptr;
    }

    // The order of the members matters for destruction: the navigator's pages use the settings and
    // the settings use the store, so the store comes first and the navigator last.
    MemorySettingsStore m_file;
    std::unique_ptr<Settings> m_settings;
    // init() does not reset these three, so they carry over from test to test; nothing here is
    // checked against them.
    FakeMeritStore m_store;
    FakeRecord m_record;
    TimerBoard m_timers;
    std::unique_ptr<Navigator> m_nav;
    // Not owned here, and valid only as long as the navigator that shows it.
    MyHomePage* m_home = nullptr;
};

void TestSettingsPage::init()
{
    m_file.entries.clear();
    // A new object for each test, so that nothing the previous one read or reported is left in it.
    m_settings = std::make_unique<Settings>(m_file);
}

void TestSettingsPage::cleanup()
{
    // The pages hold a reference to the settings, so they go first.
    m_nav.reset();
    m_settings.reset();
}

void TestSettingsPage::open(bool active)
{
    m_nav = knockScreenNavigator(m_store, m_record, m_timers.factory(), std::make_shared<SoundLog>(), m_settings.get());
    Settings* settings = m_settings.get();
    // The route has to exist before openSettings() asks for the page.
    m_nav->addRoute(QStringLiteral("/settings_page"),
                    [settings](Navigator& nav) -> QWidget* { return new SettingsPage(nav, *settings); });
    m_home = openKnockScreen(*m_nav, active);
    QVERIFY(m_home);
    m_home->openSettings();
    QTRY_VERIFY(page());
    // Gives the keyboard a known start: the walk by Tab expects its first stop to be 返回.
    page()->setFocus();
}

// From the back arrow, Tab reaches every control once, each with its Chinese name.
void TestSettingsPage::everyControlByTab()
{
    // Both are set before the page is built, so that the walk meets the controls depending on
    // them. 100 is none of the listed rounds, so the number field for a round of one's own is
    // shown as well.
    m_settings->setKnockAnywhere(true);
    m_settings->setRoundSize(100);
    open();
    QStringList names;
    QWidget* first = QApplication::focusWidget();
    QVERIFY(first);
    // The walk ends when the focus is back where it began. 30 is more than the 26 stops expected,
    // so a ring that never comes back to its start ends too, and then fails on the number of
    // names.
    for (int i = 0; i < 30; ++i) {
        QWidget* focus = QApplication::focusWidget();
        // On the first pass the focus is the starting point itself, so the comparison has to wait
        // for the second.
        if (i > 0 && focus == first)
            break;
        names << focus->accessibleName();
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    // The dedication's text is greyed while 回向 is off.
    const QStringList expected = {
        QStringLiteral("返回"), QStringLiteral("叩击音量"), QStringLiteral("诵经音量"),
        QStringLiteral("每轮圆满时鸣磬"), QStringLiteral("每轮次数"), QStringLiteral("自定义每轮次数"),
        QStringLiteral("每日目标"), QStringLiteral("外观"), QStringLiteral("叩击时显示“功德 +1”"),
        QStringLiteral("显示自动叩灵板状态"), QStringLiteral("界面语言"), QStringLiteral("托盘图标"),
        QStringLiteral("关闭窗口时留在托盘"), QStringLiteral("任意处叩击"), QStringLiteral("任意处叩击组合键"),
        QStringLiteral("录制组合键"), QStringLiteral("登录时启动"),
        // 启动时隐藏到托盘 is greyed while 登录时启动 is off, the reminder's time and days while it is.
        QStringLiteral("隐藏时通知"), QStringLiteral("每日提醒"), QStringLiteral("一次功课的间隔"),
        QStringLiteral("显示本次"), QStringLiteral("回向"), QStringLiteral("诵经"), QStringLiteral("自动叩击节奏"),
        QStringLiteral("自动叩击停止于"), QStringLiteral("记住自动叩击")};
    // Compared as a whole: a control left out, reached twice, out of order or without a name
    // fails.
    QCOMPARE(names, expected);
}

// What the file holds is what the controls show; a bad value shows the default.
void TestSettingsPage::shows_data()
{
    QTest::addColumn<QString>("key");
    // An invalid QVariant means that the key is not in the file at all.
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QVariant>("shown");
    QTest::newRow("knock volume default") << Settings::knockVolumeKey << QVariant() << "knockVolume" << QVariant(100);
    QTest::newRow("knock volume 40") << Settings::knockVolumeKey << QVariant("40") << "knockVolume" << QVariant(40);
    QTest::newRow("chant volume 0") << Settings::chantVolumeKey << QVariant("0") << "chantVolume" << QVariant(0);
    QTest::newRow("chant volume out of range")
        << Settings::chantVolumeKey << QVariant("140") << "chantVolume" << QVariant(100);
    QTest::newRow("round size default") << Settings::roundSizeKey << QVariant() << "roundSize" << QVariant(0);
    // For the round size the expected number is the entry's position, not the count: no rounds,
    // 27, 54 and 108 come first, so 54 is at 2 and 108 at 3.
    QTest::newRow("round size 54") << Settings::roundSizeKey << QVariant("54") << "roundSize" << QVariant(2);
    QTest::newRow("round size 108") << Settings::roundSizeKey << QVariant("108") << "roundSize" << QVariant(3);
    // 500 is not among the entries, so it is looked for in the number field instead.
    QTest::newRow("round size custom") << Settings::roundSizeKey << QVariant("500") << "customRoundSize"
                                       << QVariant(500);
    QTest::newRow("round size wrong type") << Settings::roundSizeKey << QVariant("many") << "roundSize" << QVariant(0);
    QTest::newRow("goal default") << Settings::dailyGoalKey << QVariant() << "dailyGoal" << QVariant(0);
    QTest::newRow("goal 1000") << Settings::dailyGoalKey << QVariant("1000") << "dailyGoal" << QVariant(1000);
    QTest::newRow("bell default on") << Settings::roundBellKey << QVariant() << "roundBell" << QVariant(true);
    QTest::newRow("bell off") << Settings::roundBellKey << QVariant("false") << "roundBell" << QVariant(false);
    QTest::newRow("floating merit default off")
        << Settings::floatingMeritKey << QVariant() << "floatingMerit" << QVariant(false);
    QTest::newRow("tray default on") << Settings::trayIconKey << QVariant() << "trayIcon" << QVariant(true);
    QTest::newRow("autostart on") << Settings::autostartKey << QVariant("true") << "autostart" << QVariant(true);
    QTest::newRow("autostart wrong type")
        << Settings::autostartKey << QVariant("perhaps") << "autostart" << QVariant(false);
}

void TestSettingsPage::shows()
{
    QFETCH(QString, key);
    QFETCH(QVariant, stored);
    QFETCH(QString, name);
    QFETCH(QVariant, shown);
    // m_settings was built on the empty store in init(), so the row passes only if the value is
    // read from the store after this point.
    if (stored.isValid())
        m_file.entries.insert(key, stored);
    open(false);
    QWidget* widget = control<QWidget>(name);
    QVERIFY2(widget, qPrintable(name));
    // The kind of the control decides what the expected value means: the position of a slider, the
    // index in a combo box, the number in a spin box or the tick of a check box.
    if (auto* slider = qobject_cast<QSlider*>(widget))
        QCOMPARE(slider->value(), shown.toInt());
    else if (auto* box = qobject_cast<QComboBox*>(widget))
        QCOMPARE(box->currentIndex(), shown.toInt());
    else if (auto* spin = qobject_cast<QSpinBox*>(widget)) {
        QCOMPARE(spin->value(), shown.toInt());
        // The field for a custom round is hidden at other times, so holding the right number is
        // not enough: it must also be on the page.
        QVERIFY(spin->isVisible());
    } else if (auto* check = qobject_cast<QCheckBox*>(widget))
        QCOMPARE(check->isChecked(), shown.toBool());
    else
        QFAIL("no such kind of control");
}

// Each control changed from the keyboard alone, kept in the settings at once.
void TestSettingsPage::keyboardChanges_data()
{
    // The file starts empty, so each key acts on the default. Left takes the volume from 100 to
    // 95, Page Down from 100 to 90; Down goes from no rounds to the entry after it, 27; Up takes
    // the goal from 0 to 100.
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("setting");
    QTest::addColumn<QString>("kept");
    QTest::newRow("knock volume down") << "knockVolume" << int(Qt::Key_Left) << Settings::knockVolumeKey << "95";
    QTest::newRow("chant volume page down")
        << "chantVolume" << int(Qt::Key_PageDown) << Settings::chantVolumeKey << "90";
    QTest::newRow("chant volume to 0") << "chantVolume" << int(Qt::Key_Home) << Settings::chantVolumeKey << "0";
    QTest::newRow("bell off by Space") << "roundBell" << int(Qt::Key_Space) << Settings::roundBellKey << "false";
    QTest::newRow("rounds of 27") << "roundSize" << int(Qt::Key_Down) << Settings::roundSizeKey << "27";
    QTest::newRow("goal up") << "dailyGoal" << int(Qt::Key_Up) << Settings::dailyGoalKey << "100";
    QTest::newRow("floating merit on") << "floatingMerit" << int(Qt::Key_Space) << Settings::floatingMeritKey << "true";
    QTest::newRow("auto-knock state shown")
        << "showAutoKnockState" << int(Qt::Key_Space) << Settings::showAutoKnockStateKey << "true";
    QTest::newRow("tray icon off") << "trayIcon" << int(Qt::Key_Space) << Settings::trayIconKey << "false";
    QTest::newRow("close to tray on") << "closeToTray" << int(Qt::Key_Space) << Settings::closeToTrayKey << "true";
    QTest::newRow("knock anywhere on") << "knockAnywhere" << int(Qt::Key_Space) << Settings::knockAnywhereKey << "true";
    QTest::newRow("autostart on") << "autostart" << int(Qt::Key_Space) << Settings::autostartKey << "true";
}

void TestSettingsPage::keyboardChanges()
{
    QFETCH(QString, name);
    QFETCH(int, key);
    QFETCH(QString, setting);
    QFETCH(QString, kept);
    open();
    QWidget* widget = control<QWidget>(name);
    QVERIFY(widget);
    widget->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(widget->hasFocus());
    // Made after the page has opened and the focus has moved, so it counts the changes from the
    // key alone: one, of this setting. A page writing its other controls back would show up here.
    const SettingsSpy changed(*m_settings);
    QTest::keyClick(widget, Qt::Key(key));
    QTRY_COMPARE(m_file.entries.value(setting).toString(), kept);
    QCOMPARE(changed.keys.count(), 1);
    QCOMPARE(changed.keys.first(), setting);
}

// 自定义 shows its number field, takes the number typed when it is done, and keeps it; until then
// the rounds stay as they were (not rounds of 1, where every knock would ring).
void TestSettingsPage::customRound_data()
{
    QTest::addColumn<int>("before");
    // What the number field shows when 自定义 is chosen: a prompt when there was no round, otherwise
    // the number in use.
    QTest::addColumn<QString>("field");
    QTest::newRow("from no rounds") << 0 << "请输入";
    QTest::newRow("from 108") << 108 << "108";
}

void TestSettingsPage::customRound()
{
    QFETCH(int, before);
    QFETCH(QString, field);
    m_settings->setRoundSize(before);
    open();
    QComboBox* choice = page()->roundChoice();
    QSpinBox* custom = page()->customRound();
    QVERIFY(!custom->isVisible());
    choice->setFocus();
    // End goes to the last entry, which is 自定义. Choosing it brings up the field and moves the
    // focus there.
    QTest::keyClick(choice, Qt::Key_End);
    QCOMPARE(choice->currentText(), QStringLiteral("自定义"));
    QTRY_VERIFY(custom->hasFocus());
    // Choosing the entry alone keeps nothing: the old round stays in force until a number is
    // finished.
    QCOMPARE(m_settings->roundSize(), before);
    QCOMPARE(custom->text(), field);
    // Selected first, so that the typing replaces the prompt or the old number: over 108 it gives
    // 300 and not a longer number.
    custom->selectAll();
    QTest::keyClicks(custom, QStringLiteral("300"));
    // Not digit by digit.
    QCOMPARE(m_settings->roundSize(), before);
    // The entry must not jump to a listed round while the number is still being typed.
    QCOMPARE(choice->currentText(), QStringLiteral("自定义"));
    // Return finishes the number and keeps it. A step with the arrow key is a finished number in
    // itself, so 301 is kept without another Return.
    QTest::keyClick(custom, Qt::Key_Return);
    QCOMPARE(m_settings->roundSize(), 300);
    QTest::keyClick(custom, Qt::Key_Up);
    QCOMPARE(m_settings->roundSize(), 301);
    // Back to no rounds: the field goes and the entry says 0.
    choice->setFocus();
    // Home goes to the first entry, the one for no rounds.
    QTest::keyClick(choice, Qt::Key_Home);
    QCOMPARE(m_settings->roundSize(), 0);
    QVERIFY(!custom->isVisible());
}

// Without the tray icon there is no tray to stay in: the choice is greyed and unticked, and kept.
void TestSettingsPage::closeToTrayNeedsTheIcon()
{
    // Set before the tray icon is switched off, so there is a choice that could be lost.
    m_settings->setCloseToTray(true);
    open();
    auto* tray = control<QCheckBox>(QStringLiteral("trayIcon"));
    auto* stay = control<QCheckBox>(QStringLiteral("closeToTray"));
    QVERIFY(stay->isEnabled() && stay->isChecked());
    tray->setFocus();
    QTRY_VERIFY(tray->hasFocus());
    QTest::keyClick(tray, Qt::Key_Space);
    QCOMPARE(m_settings->trayIcon(), false);
    QVERIFY(!stay->isEnabled());
    QVERIFY(!stay->isChecked());
    // The box is unticked on the page, but the file still holds the user's choice: showing it as
    // off must not write it.
    QCOMPARE(m_file.entries.value(Settings::closeToTrayKey).toString(), QStringLiteral("true"));
    // Tab passes over it.
    QTest::keyClick(tray, Qt::Key_Tab);
    // 任意处叩击 is the next stop after the greyed box in the order of the page.
    QCOMPARE(QApplication::focusWidget()->accessibleName(), QStringLiteral("任意处叩击"));
    // With the icon back the box is ticked again by itself, since the stored choice never changed.
    m_settings->setTrayIcon(true);
    QVERIFY(stay->isEnabled() && stay->isChecked());
    QCOMPARE(m_settings->closeToTray(), true);
}

// A bad value in the file shows as its default, is said once on the console, and stays in the file
// as the user wrote it, whatever else changes, until that setting itself is set.
void TestSettingsPage::badValuesStayAsWritten_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("press");    // then pressed on the control; 0: none
    QTest::addColumn<QString>("kept"); // after the press
    // The press starts from the default shown and not from the bad value: 140 shows as 100, and
    // Left makes it 95; -5 shows as 0, and Up makes it 100; yes shows as on, and Space makes it
    // false. The last row presses nothing and has to keep its word.
    QTest::newRow("knock volume too loud") << Settings::knockVolumeKey << "140"
                                           << "knockVolume" << int(Qt::Key_Left) << "95";
    QTest::newRow("chant volume as a word") << Settings::chantVolumeKey << "loud"
                                            << "chantVolume" << int(Qt::Key_Home) << "0";
    QTest::newRow("round size as a word") << Settings::roundSizeKey << "many"
                                          << "roundSize" << int(Qt::Key_Down) << "27";
    QTest::newRow("goal below 0") << Settings::dailyGoalKey << "-5"
                                  << "dailyGoal" << int(Qt::Key_Up) << "100";
    QTest::newRow("bell as yes") << Settings::roundBellKey << "yes"
                                 << "roundBell" << int(Qt::Key_Space) << "false";
    QTest::newRow("tray as perhaps") << Settings::trayIconKey << "perhaps"
                                     << "trayIcon" << 0 << "perhaps";
}

void TestSettingsPage::badValuesStayAsWritten()
{
    QFETCH(QString, key);
    QFETCH(QString, stored);
    QFETCH(QString, name);
    QFETCH(int, press);
    QFETCH(QString, kept);
    QStringList lines;
    // Started before the bad value is put in and the page is opened, so that a complaint made
    // while opening is caught. The list is declared first because the capture writes to it.
    const ConsoleCapture capture(&lines);
    m_file.entries.insert(key, stored);
    open();
    // Opening the page reads the value but must not put the default in its place.
    QCOMPARE(m_file.entries.value(key).toString(), stored);
    // Another setting changed, here and elsewhere: the page shows everything again.
    QTest::keyClick(control<QWidget>(QStringLiteral("floatingMerit")), Qt::Key_Space);
    // The key press above and this setter make the page show its values again, from within and
    // from outside. Neither may write the bad value back or have it reported anew.
    m_settings->setAutostart(true);
    QCOMPARE(m_file.entries.value(key).toString(), stored);
    // One line naming the key in all, however often the value was read by now.
    QCOMPARE(lines.filter(key).size(), 1);
    if (press == 0)
        return;
    QWidget* widget = control<QWidget>(name);
    widget->setFocus(Qt::TabFocusReason);
    QTRY_VERIFY(widget->hasFocus());
    QTest::keyClick(widget, Qt::Key(press));
    // Setting this control at last replaces the bad text.
    QCOMPARE(m_file.entries.value(key).toString(), kept);
}

void TestSettingsPage::followsChangesElsewhere()
{
    open(false);
    // Set while the page is up, so the controls must follow the settings' signals; nothing opens
    // the page again.
    m_settings->setKnockVolume(30);
    m_settings->setTrayIcon(false);
    // 108 is one of the listed rounds, so its own entry is chosen and not 自定义.
    m_settings->setRoundSize(108);
    QCOMPARE(page()->knockVolume()->value(), 30);
    QVERIFY(!control<QCheckBox>(QStringLiteral("trayIcon"))->isChecked());
    QCOMPARE(page()->roundChoice()->currentText(), QStringLiteral("108"));
    // Resetting counts as a change too: the slider goes back to the default of 100.
    m_settings->resetKnockVolume();
    QCOMPARE(page()->knockVolume()->value(), 100);
}

void TestSettingsPage::shortcutField_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("kept");
    // Whether a notice has to tell the user that the text was not taken.
    QTest::addColumn<bool>("refused");
    QTest::newRow("with modifiers") << "Ctrl+Shift+J"
                                    << "Ctrl+Shift+J" << false;
    // What is kept is the usual spelling, not the text as typed: the spaces go and the capitals
    // are put right.
    QTest::newRow("spelt loosely") << " ctrl+alt+m "
                                   << "Ctrl+Alt+M" << false;
    // For the refused rows the expected text is the default shortcut, which stays in the settings
    // and comes back into the field.
    QTest::newRow("bare key") << "J"
                              << "Ctrl+Alt+K" << true;
    QTest::newRow("nonsense") << "Ctrl+Nothing"
                              << "Ctrl+Alt+K" << true;
    // Both halves are good combinations, but a shortcut is one chord, so the pair is refused.
    QTest::newRow("two chords") << "Ctrl+A, Ctrl+B"
                                << "Ctrl+Alt+K" << true;
}

void TestSettingsPage::shortcutField()
{
    QFETCH(QString, typed);
    QFETCH(QString, kept);
    QFETCH(bool, refused);
    m_settings->setKnockAnywhere(true);
    open();
    QLineEdit* edit = page()->shortcutEdit();
    QCOMPARE(edit->text(), QStringLiteral("Ctrl+Alt+K"));
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, typed);
    // Return submits the text; the typing before it passes through many unfinished combinations.
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(m_settings->knockAnywhereShortcut(), kept);
    // The field shows what was kept, so after a refusal the user does not look at a shortcut that
    // is not in force.
    QCOMPARE(edit->text(), kept);
    // There may be no notice object until one is needed, so the pointer is checked before it is
    // asked whether it is visible.
    QCOMPARE(m_nav->notice() != nullptr && m_nav->notice()->isVisible(), refused);
}

// 录制, then keys pressed as on any desktop's shortcut editor: the first combination with a modifier
// is kept, keys without one are not, Escape keeps what was there; the app's own keys do not fire.
void TestSettingsPage::recordsTheKeysPressed_data()
{
    QTest::addColumn<QList<QKeyCombination>>("pressed");
    QTest::addColumn<QString>("kept");
    QTest::newRow("Ctrl+Shift+J") << QList<QKeyCombination>{Qt::CTRL | Qt::SHIFT | Qt::Key_J}
                                  << QStringLiteral("Ctrl+Shift+J");
    // J alone and Shift+J are both passed over, as Shift by itself does not count as a modifier
    // here; recording goes on until Meta+F5.
    QTest::newRow("a bare key, then Meta+F5")
        << QList<QKeyCombination>{QKeyCombination(Qt::Key_J), Qt::SHIFT | Qt::Key_J, Qt::META | Qt::Key_F5}
        << QStringLiteral("Meta+F5");
    // Alt+Left otherwise leaves the page, as backKeys() checks. While recording it has to be taken
    // as a combination and the page has to stay.
    QTest::newRow("the back key, as a combination")
        << QList<QKeyCombination>{Qt::ALT | Qt::Key_Left} << QStringLiteral("Alt+Left");
    QTest::newRow("the quit key, as a combination")
        << QList<QKeyCombination>{Qt::CTRL | Qt::Key_Q} << QStringLiteral("Ctrl+Q");
    // Escape ends the recording and not the visit to the page, and the default shortcut stays.
    QTest::newRow("Escape: kept as it was")
        << QList<QKeyCombination>{QKeyCombination(Qt::Key_Escape)} << QStringLiteral("Ctrl+Alt+K");
}

void TestSettingsPage::recordsTheKeysPressed()
{
    QFETCH(QList<QKeyCombination>, pressed);
    QFETCH(QString, kept);
    m_settings->setKnockAnywhere(true);
    open();
    bool quit = false;
    // A quit key on the window that merely sets a flag, so that the row with Ctrl+Q can tell
    // whether the press got past the recorder.
    auto* quitKey = new QShortcut(QKeySequence::Quit, m_nav.get());
    connect(quitKey, &QShortcut::activated, this, [&quit] { quit = true; });
    QPushButton* record = page()->recordShortcut();
    QVERIFY(record);
    QCOMPARE(record->accessibleName(), QStringLiteral("录制组合键"));
    QTest::mouseClick(record, Qt::LeftButton);
    QLineEdit* edit = page()->shortcutEdit();
    // 录制 moves the focus into the field, which is where the keys are caught.
    QTRY_VERIFY(edit->hasFocus());
    // While it waits, the field has to say something in place of a shortcut.
    QVERIFY(!edit->placeholderText().isEmpty());
    // Sent to whatever has the focus at that moment, as a real keyboard would, and not to the
    // field by name.
    for (const QKeyCombination keys : pressed)
        QTest::keyClick(QApplication::focusWidget(), keys.key(), keys.keyboardModifiers());
    QCOMPARE(m_settings->knockAnywhereShortcut(), kept);
    QCOMPARE(edit->text(), kept);
    // Had Escape or Alt+Left worked as the back key, another screen would be on top by now.
    QVERIFY(page());
    QVERIFY(!quit);
    QVERIFY(record->isEnabled());
    // Not recording any more: typed text is text again.
    edit->selectAll();
    // Typed and submitted as in shortcutField(): a recorder still running would have taken the
    // first keys for itself.
    QTest::keyClicks(edit, QStringLiteral("Ctrl+Alt+M"));
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(m_settings->knockAnywhereShortcut(), QStringLiteral("Ctrl+Alt+M"));
}

// Tab while recording moves on as ever: the keyboard is never trapped, and nothing is kept.
void TestSettingsPage::recordingLetsTabGo()
{
    m_settings->setKnockAnywhere(true);
    open();
    QTest::mouseClick(page()->recordShortcut(), Qt::LeftButton);
    QLineEdit* edit = page()->shortcutEdit();
    QTRY_VERIFY(edit->hasFocus());
    // Tab carries no modifier, so it is no shortcut. It leaves the field, which ends the recording
    // and brings the old text back.
    QTest::keyClick(edit, Qt::Key_Tab);
    QVERIFY(!edit->hasFocus());
    QCOMPARE(edit->text(), QStringLiteral("Ctrl+Alt+K"));
    QCOMPARE(m_settings->knockAnywhereShortcut(), QStringLiteral("Ctrl+Alt+K"));
}

// What the desktop refused, in Chinese beside the field, wrapped inside the window, and heard with
// the field; gone when it holds again.
void TestSettingsPage::refusalShownBesideTheField()
{
    m_settings->setKnockAnywhere(true);
    // The page gets a pointer to this object and must follow its later changes, so one status
    // serves the whole test.
    KnockAnywhereStatus status;
    // Set before the page exists: a refusal that came earlier must be shown as soon as the page
    // opens.
    status.set(GlobalShortcut::Refusal::taken, QStringLiteral("Ctrl+Alt+K"));
    // open() builds its page without a status, so its steps are repeated here with a route that
    // passes one.
    m_nav = knockScreenNavigator(m_store, m_record, m_timers.factory(), std::make_shared<SoundLog>(), m_settings.get());
    Settings* settings = m_settings.get();
    m_nav->addRoute(QStringLiteral("/settings_page"), [settings, &status](Navigator& nav) -> QWidget* {
        return new SettingsPage(nav, *settings, &status);
    });
    m_home = openKnockScreen(*m_nav);
    QVERIFY(m_home);
    m_home->openSettings();
    QTRY_VERIFY(page());
    QLabel* said = page()->shortcutStatus();
    QVERIFY(said->isVisible());
    QCOMPARE(said->text(), QStringLiteral("Ctrl+Alt+K 已被其他程序占用；它释放后将自动启用。"));
    // The description of the field carries the same words, so a screen reader says them when the
    // field gets the focus.
    QCOMPARE(page()->shortcutEdit()->accessibleDescription(), said->text());
    QVERIFY(said->wordWrap());
    // A long sentence has to wrap: its right edge stays within the width of the page.
    QVERIFY(said->geometry().right() < page()->width());
    // Each kind of refusal has its own sentence, built round the combination it is about, and
    // replaces the one before.
    status.set(GlobalShortcut::Refusal::unusable, QStringLiteral("Ctrl+Alt+Left"));
    QCOMPARE(said->text(), QStringLiteral("Ctrl+Alt+Left 无法使用：需要修饰键加字母、数字、F 键或空格。"));
    // Once the shortcut holds, the label goes and the description is emptied too, or the old
    // refusal would still be read out.
    status.set(GlobalShortcut::Refusal::none, QStringLiteral("Ctrl+Alt+K"));
    QVERIFY(!said->isVisible());
    QCOMPARE(page()->shortcutEdit()->accessibleDescription(), QString());
}

void TestSettingsPage::backKeys_data()
{
    // Key and modifiers travel as plain integers and are turned back into Qt's types where the key
    // is sent.
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("from");
    QTest::newRow("Escape") << int(Qt::Key_Escape) << int(Qt::NoModifier) << "trayIcon";
    QTest::newRow("Alt+Left") << int(Qt::Key_Left) << int(Qt::AltModifier) << "trayIcon";
    // The slider would take Left for itself.
    QTest::newRow("Alt+Left on a slider") << int(Qt::Key_Left) << int(Qt::AltModifier) << "knockVolume";
}

void TestSettingsPage::backKeys()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, from);
    open();
    QWidget* widget = control<QWidget>(from);
    widget->setFocus();
    QTRY_VERIFY(widget->hasFocus());
    QTest::keyClick(widget, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    // Back means the same knock screen as before, not a new one.
    QTRY_COMPARE(m_nav->currentScreen(), m_home);
    // A slider that took Left for itself would have gone one step down, to 95.
    QCOMPARE(m_settings->knockVolume(), 100);
}

// From the menu (right click, the Menu key or Shift+F10), or by Ctrl+,.
void TestSettingsPage::reachedFromTheKnockScreen_data()
{
    QTest::addColumn<QString>("way");
    QTest::newRow("Shift+F10") << "shift+f10";
    QTest::newRow("right click") << "click";
    QTest::newRow("Ctrl+,") << "ctrl+,";
}

void TestSettingsPage::reachedFromTheKnockScreen()
{
    QFETCH(QString, way);
    // Built by hand up to the knock screen: open() would go straight to the page through
    // openSettings(), and the way there is what is tested.
    m_nav = knockScreenNavigator(m_store, m_record, m_timers.factory(), std::make_shared<SoundLog>(), m_settings.get());
    Settings* settings = m_settings.get();
    m_nav->addRoute(QStringLiteral("/settings_page"),
                    [settings](Navigator& nav) -> QWidget* { return new SettingsPage(nav, *settings); });
    m_home = openKnockScreen(*m_nav, true);
    QVERIFY(m_home);
    // The woodblock has the focus without a click, so the keys sent to it below are what a user
    // gets right after the start.
    QTRY_VERIFY(m_home->woodblock()->hasFocus());
    QWidget* focus = m_home->woodblock();
    if (way == u"ctrl+,") {
        QTest::keyClick(focus, Qt::Key_Comma, Qt::ControlModifier);
    } else {
        if (way == u"click") {
            // Made by hand, with the place both inside the widget and on the screen, as a right
            // click would give it.
            QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), focus->mapToGlobal(QPoint(5, 5)));
            QApplication::sendEvent(focus, &event);
        } else {
            QTest::keyClick(focus, Qt::Key_F10, Qt::ShiftModifier);
        }
        QMenu* menu = nullptr;
        // The lookup sits inside the polled condition, so it is repeated until the menu exists.
        // The code gets here only if the menu opens without blocking the event that asked for it.
        QTRY_VERIFY((menu = m_home->findChild<QMenu*>(QStringLiteral("homeMenu"))));
        QStringList texts;
        for (QAction* action : menu->actions())
            texts << action->text();
        // The extra parentheses keep the commas of the list from being read as further arguments
        // of the macro.
        QCOMPARE(texts, (QStringList{QStringLiteral("功德记录"), QStringLiteral("设置"), QStringLiteral("关于"),
                                     QStringLiteral("退出")}));
        // The order was checked just above, so entry 1 is 设置.
        menu->actions().at(1)->trigger();
    }
    QTRY_VERIFY(page());
    // The knock screen and one settings page: the way in must not open the page twice.
    QCOMPARE(m_nav->screenCount(), 2);
}

QTEST_MAIN(TestSettingsPage)
#include "tst_settingspage.moc"
