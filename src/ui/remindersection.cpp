/*
 * Shows the daily reminder's switch, time and weekdays as controls over Settings, which holds the
 * values. A control's signal calls a setter, and the settings' change signals bring refresh(),
 * which puts the stored values back into the controls. The weekdays are one int, bit 0 for Monday
 * up to bit 6 for Sunday, so Monday and Wednesday together are 1 + 4 = 5.
 */
#include "remindersection.h"

#include "fonts.h"
#include "settings.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace klb {

ReminderSection::ReminderSection(Settings& settings, QWidget* parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_on(new QCheckBox(tr("每日提醒")))
    , m_time(new QTimeEdit)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 6, 0, 0);
    auto* heading = new QLabel(tr("提醒"));
    heading->setTextFormat(Qt::PlainText);
    heading->setFont(Fonts::ui(14, QFont::Bold));
    column->addWidget(heading);

    m_on->setObjectName(QStringLiteral("reminder"));
    m_on->setAccessibleName(m_on->text());
    m_on->setFocusPolicy(Qt::StrongFocus);
    column->addWidget(m_on);
    connect(m_on, &QCheckBox::toggled, &settings, &Settings::setReminder);

    m_time->setObjectName(QStringLiteral("reminderTime"));
    m_time->setDisplayFormat(QStringLiteral("HH:mm"));
    m_time->setAccessibleName(tr("提醒时间"));
    // Without tracking, timeChanged waits until the typing is done, so a half-typed time is not
    // stored.
    m_time->setKeyboardTracking(false);
    // Stored as minutes since midnight: 07:30 becomes 7 * 60 + 30 = 450, which refresh() splits
    // again with / 60 and % 60.
    connect(m_time, &QTimeEdit::timeChanged, this,
            [this](QTime time) { m_settings.setReminderTime(time.hour() * 60 + time.minute()); });
    auto* timeRow = new QHBoxLayout;
    auto* timeLabel = new QLabel(tr("时间"));
    timeLabel->setBuddy(m_time);
    timeRow->addWidget(timeLabel);
    timeRow->addWidget(m_time, 1);
    column->addLayout(timeRow);

    const QString names[] = {tr("一"), tr("二"), tr("三"), tr("四"), tr("五"), tr("六"), tr("日")};
    const QString spoken[] = {tr("星期一"), tr("星期二"), tr("星期三"), tr("星期四"),
                              tr("星期五"), tr("星期六"), tr("星期日")};
    auto* dayRow = new QHBoxLayout;
    // day is the bit's number and starts at 0, while the object names start at 1: Monday is bit 0
    // and reminderDay1.
    for (int day = 0; day < 7; ++day) {
        auto* box = new QCheckBox(names[day]);
        box->setObjectName(QStringLiteral("reminderDay%1").arg(day + 1));
        box->setAccessibleName(spoken[day]);
        box->setFocusPolicy(Qt::StrongFocus);
        connect(box, &QCheckBox::toggled, this, [this, day](bool on) { dayToggled(day, on); });
        dayRow->addWidget(box);
        m_days << box;
    }
    dayRow->addStretch(1);
    column->addLayout(dayRow);

    connect(&settings, &Settings::reminderChanged, this, &ReminderSection::refresh);
    connect(&settings, &Settings::reminderTimeChanged, this, &ReminderSection::refresh);
    connect(&settings, &Settings::reminderDaysChanged, this, &ReminderSection::refresh);
    refresh();
}

void ReminderSection::dayToggled(int day, bool on)
{
    // With days at 5, unticking Wednesday (day 2) gives 5 & ~4 = 1; unticking Monday after that
    // gives 0.
    const int days = on ? m_settings.reminderDays() | (1 << day) : m_settings.reminderDays() & ~(1 << day);
    if (days == 0) {
        // Nothing is written here, so no settings signal follows; this call ticks the box again
        // that the user has just cleared.
        refresh();
        return;
    }
    m_settings.setReminderDays(days);
}

void ReminderSection::refresh()
{
    const bool on = m_settings.reminder();
    m_on->setChecked(on);
    const int minutes = m_settings.reminderTime();
    {
        const QSignalBlocker quiet(m_time);
        m_time->setTime(QTime(minutes / 60, minutes % 60));
    }
    m_time->setEnabled(on);
    const int days = m_settings.reminderDays();
    for (int day = 0; day < int(m_days.size()); ++day) {
        // Otherwise a box that changes here would call dayToggled() and write settings in the
        // middle of showing them.
        const QSignalBlocker quiet(m_days[day]);
        m_days[day]->setChecked(days & (1 << day));
        m_days[day]->setEnabled(on);
    }
}

} // namespace klb
