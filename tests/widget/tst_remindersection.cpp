/*
 * Drives two settings sections against a Settings object over an in-memory store, in both
 * directions. A key press or click on a control has to arrive in Settings, and from there in the
 * store; a setter called on Settings has to move the controls of a section already built. Each
 * test starts from an empty store, so the values it does not set are the defaults.
 */
#include "fakes.h"
#include "notifysection.h"
#include "remindersection.h"
#include "settings.h"

#include <QCheckBox>
#include <QTest>
#include <QTimeEdit>

using namespace klb;
using namespace klb::test;

// 设置's sections of the signals: 启动时隐藏到托盘, 隐藏时通知 and 提醒, by the keyboard, following their settings.
class TestReminderSection final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void reminderByKeyboard();
    void lastDayStays();
    void followsTheFile();
    void startHiddenOnlyWithAutostart();

private:
    // Finds a control by its object name; null when no child has both that name and that type.
    template <typename T>
    T* control(QWidget& in, const QString& name)
    {
        return in.findChild<T*>(name);
    }

    // Declared before m_settings, which writes to it, so it is destroyed after it.
    MemorySettingsStore m_file;
    std::unique_ptr<Settings> m_settings;
};

void TestReminderSection::init()
{
    m_file.entries.clear();
    m_settings = std::make_unique<Settings>(m_file);
}

void TestReminderSection::reminderByKeyboard()
{
    ReminderSection section(*m_settings);
    section.show();
    QVERIFY(QTest::qWaitForWindowExposed(&section));
    auto* on = control<QCheckBox>(section, QStringLiteral("reminder"));
    auto* time = control<QTimeEdit>(section, QStringLiteral("reminderTime"));
    QVERIFY(on && time);
    // The time is greyed while the reminder is off, yet already shows the default of 20:00.
    QVERIFY(!time->isEnabled());
    QCOMPARE(time->time(), QTime(20, 0));
    on->setFocus();
    QTest::keyClick(on, Qt::Key_Space);
    QVERIFY(m_settings->reminder());
    QVERIFY(time->isEnabled());
    time->setTime(QTime(6, 30));
    // The time is kept as minutes since midnight: 6:30 is 6 * 60 + 30 = 390.
    QCOMPARE(m_settings->reminderTime(), 6 * 60 + 30);
    QCOMPARE(m_file.entries.value(Settings::reminderTimeKey).toInt(), 390);
    auto* sunday = control<QCheckBox>(section, QStringLiteral("reminderDay7"));
    QCOMPARE(sunday->accessibleName(), QStringLiteral("星期日"));
    sunday->setFocus();
    QTest::keyClick(sunday, Qt::Key_Space);
    // The days are a bit mask with day 1 in the lowest bit. Sunday, day 7, is 64, so taking it
    // from the full week leaves 127 - 64 = 63.
    QCOMPARE(m_settings->reminderDays(), 63);
}

// A reminder on no day would be none: the last day ticked stays ticked.
void TestReminderSection::lastDayStays()
{
    m_settings->setReminder(true);
    // 4 is the bit of day 3 alone: 1 << 2.
    m_settings->setReminderDays(4);
    ReminderSection section(*m_settings);
    auto* wednesday = control<QCheckBox>(section, QStringLiteral("reminderDay3"));
    QVERIFY(wednesday->isChecked());
    wednesday->click();
    QVERIFY(wednesday->isChecked());
    QCOMPARE(m_settings->reminderDays(), 4);
}

void TestReminderSection::followsTheFile()
{
    ReminderSection section(*m_settings);
    // Set after the section is built, so the controls can get these values only by following the
    // settings. 61 minutes is 1:01, and 1 | 64 is days 1 and 7.
    m_settings->setReminder(true);
    m_settings->setReminderTime(61);
    m_settings->setReminderDays(1 | 64);
    QVERIFY(control<QCheckBox>(section, QStringLiteral("reminder"))->isChecked());
    QCOMPARE(control<QTimeEdit>(section, QStringLiteral("reminderTime"))->time(), QTime(1, 1));
    QStringList ticked;
    for (int day = 1; day <= 7; ++day)
        if (control<QCheckBox>(section, QStringLiteral("reminderDay%1").arg(day))->isChecked())
            ticked << QString::number(day);
    QCOMPARE(ticked, QStringList({"1", "7"}));
    // Setting the time from the file did not write it back as a change of the control's.
    QCOMPARE(m_settings->reminderTime(), 61);
}

void TestReminderSection::startHiddenOnlyWithAutostart()
{
    NotifySection section(*m_settings);
    auto* startHidden = control<QCheckBox>(section, QStringLiteral("startHidden"));
    auto* notify = control<QCheckBox>(section, QStringLiteral("notifyWhenHidden"));
    QVERIFY(!startHidden->isEnabled());
    // Must come before the click below: a disabled check box ignores click().
    m_settings->setAutostart(true);
    QVERIFY(startHidden->isEnabled());
    startHidden->click();
    notify->click();
    QVERIFY(m_settings->startHidden());
    QVERIFY(m_settings->notifyWhenHidden());
    // The other way round: the box follows a change it did not make.
    m_settings->setNotifyWhenHidden(false);
    QVERIFY(!notify->isChecked());
}

QTEST_MAIN(TestReminderSection)
#include "tst_remindersection.moc"
