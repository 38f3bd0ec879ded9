/*
 * Setting changes and a one-minute timer both lead to look(), which shows the notification only
 * when its checks pass. follow() holds the timer just while the reminder is on. The day last shown
 * is kept in the settings, which quiets later looks that day. An action chosen on the notification
 * comes back through actionInvoked and leaves as knockAsked() or openAsked().
 */
#include "dailyreminder.h"

#include "clock.h"
#include "desktopnotifier.h"
#include "messages.h"
#include "practicebook.h"
#include "practicerecord.h"
#include "practicetargets.h"
#include "settings.h"

#include <QTimeZone>

namespace klb {

bool DailyReminder::currentPracticeDone(const PracticeRecord& record, const PracticeBook& book,
                                        const Settings& settings)
{
    if (!record.isLoaded())
        return true;
    const Practice& practice = book.current();
    return practiceDone(record.tallyOf(practice.id).on(record.today()), PracticeTargets::dailyGoal(practice, settings));
}

DailyReminder::DailyReminder(Settings& settings, const Clock& clock, DesktopNotifier& notifier, Done done,
                             PeriodicTimerFactory timers, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_clock(clock)
    , m_notifier(notifier)
    , m_done(std::move(done))
    , m_timers(std::move(timers))
{
    connect(&settings, &Settings::reminderChanged, this, &DailyReminder::follow);
    connect(&settings, &Settings::reminderTimeChanged, this, &DailyReminder::look);
    connect(&settings, &Settings::reminderDaysChanged, this, &DailyReminder::look);
    connect(&notifier, &DesktopNotifier::actionInvoked, this, [this](const QString& of, const QString& action) {
        if (of != key)
            return;
        if (action == knockAction)
            emit knockAsked();
        else if (action == openAction || action == clickAction)
            emit openAsked();
    });
    follow();
}

// The timer goes first: a tick never finds the rest half gone.
DailyReminder::~DailyReminder()
{
    m_timer.reset();
}

void DailyReminder::follow()
{
    if (!m_settings.reminder()) {
        m_timer.reset();
        return;
    }
    if (!m_timer)
        m_timer = m_timers(lookEvery, [this] { look(); });
    // Looks at once, so a reminder already due need not wait for the first tick.
    look();
}

void DailyReminder::look()
{
    if (!m_settings.reminder())
        return;
    const QDateTime now = m_clock.now();
    const QDate today = now.date();
    // Bit 0 is Monday and bit 6 Sunday: Wednesday, day 3, tests 1 << 2 = 4.
    if (!(m_settings.reminderDays() & (1 << (today.dayOfWeek() - 1))))
        return;
    const int minutes = m_settings.reminderTime();
    const QDateTime due(today, QTime(minutes / 60, minutes % 60), now.timeZone());
    // Set to 1200 (20:00), a look at 20:45 gives 2700 and may show; 19:59 gives -60 and waits;
    // 21:01 gives 3660, past the limit of 3600.
    const qint64 late = due.secsTo(now);
    if (late < 0 || late > latestSecs || m_settings.reminderShownOn() == today.toString(Qt::ISODate))
        return;
    // A done practice leaves the day unmarked, so a later look within the hour can still remind if
    // that changes.
    if (m_done && m_done())
        return;
    // Marked before showing, whatever show() answers: one attempt a day.
    m_settings.setReminderShownOn(today.toString(Qt::ISODate));
    m_notifier.show(key, Messages::text(Message::reminderTitle), Messages::text(Message::reminderBody),
                    {{knockAction, Messages::text(Message::reminderKnock)},
                     {openAction, Messages::text(Message::reminderOpen)},
                     {clickAction, Messages::text(Message::reminderOpen)}});
}

} // namespace klb
