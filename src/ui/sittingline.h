#pragma once

#include "periodictimer.h"

#include <QLabel>

#include <chrono>
#include <memory>

namespace klb {

class Settings;
class Sitting;

// "本次 n 次 · mm:ss" under the merit line while 显示本次 is on and a sitting runs, hidden (taking no
// room) otherwise. Its clock ticks once a second only while it is shown.
class SittingLine final : public QLabel {
    Q_OBJECT

public:
    SittingLine(Sitting& sitting, Settings& settings, PeriodicTimerFactory timers, QWidget* parent = nullptr);
    ~SittingLine() override;

    static QString line(qint64 knocks, std::chrono::seconds length);
    // A length as mm:ss, the minutes going on past an hour.
    static QString minutesSeconds(std::chrono::seconds length);
    // Whether its clock is ticking.
    bool ticking() const { return m_tick != nullptr; }
    // Call once it has its place.
    void refresh();

protected:
    // A window hidden in the tray or behind 小木板 ticks for no one.
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    Sitting& m_sitting;
    Settings& m_settings;
    PeriodicTimerFactory m_timers;
    std::unique_ptr<PeriodicTimer> m_tick;
};

} // namespace klb
