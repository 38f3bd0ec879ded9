#pragma once

#include "periodictimer.h"

#include <QDate>
#include <QObject>

#include <chrono>
#include <functional>
#include <memory>

namespace klb {

class Clock;
class DesktopNotifier;
class PracticeBook;
class PracticeRecord;
class Settings;

// 每日提醒: at the set time, on the set days, one notification while today's practice is not done. At most
// one a day, across restarts too (the day is kept in the settings); one whose time passed more than an
// hour ago, after a sleep or a late start, is dropped rather than brought late. The clock is looked at
// once a minute, so that a sleep or a change of the clock is seen at the next look.
class DailyReminder final : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds lookEvery{60 * 1000};
    static constexpr qint64 latestSecs = qint64(60) * 60;
    static inline const QString key = QStringLiteral("reminder");
    static inline const QString knockAction = QStringLiteral("knock");
    static inline const QString openAction = QStringLiteral("open");
    // A click on the notification itself, where the server offers one.
    static inline const QString clickAction = QStringLiteral("default");

    // Whether today's practice is done: the goal reached, or with no goal a knock made.
    using Done = std::function<bool()>;

    DailyReminder(Settings& settings, const Clock& clock, DesktopNotifier& notifier, Done done,
                  PeriodicTimerFactory timers, QObject* parent = nullptr);
    ~DailyReminder() override;

    // Done with a goal of goal knocks (0: none) and knocks made today.
    static bool practiceDone(qint64 knocksToday, int goal) { return goal > 0 ? knocksToday >= goal : knocksToday > 0; }
    // Done for the current practice: its own goal (else 设置's) and its knocks today. Until the record is
    // read today's figure is not known: done, so the next minute looks again.
    static bool currentPracticeDone(const PracticeRecord& record, const PracticeBook& book, const Settings& settings);

    // Looks at the clock now (also what each tick does).
    void look();

signals:
    void knockAsked();
    void openAsked();

private:
    void follow();

    Settings& m_settings;
    const Clock& m_clock;
    DesktopNotifier& m_notifier;
    Done m_done;
    PeriodicTimerFactory m_timers;
    std::unique_ptr<PeriodicTimer> m_timer;
};

} // namespace klb
