#pragma once

#include "autoknockstop.h"
#include "sitting.h"

#include <functional>

namespace klb {

class Clock;
class KnockSession;
class PracticeRecord;
class Settings;
class SittingStore;

// The sitting and auto-knock's pace, stop and memory, built over the session and following their
// settings live.
class SittingWiring final {
public:
    // With a store, the last sittings are read from it and each one ended is kept there.
    SittingWiring(KnockSession& session, PracticeRecord& record, Settings& settings, const Clock& clock,
                  const PeriodicTimerFactory& timers, SittingStore* store = nullptr);

    Sitting& sitting() { return m_sitting; }
    // 结束本次 from anywhere: the window comes forward first where a dedication will show in it.
    std::function<void()> ender(std::function<void()> showWindow);

private:
    void keepIn(SittingStore& store);

    KnockSession& m_session;
    Settings& m_settings;
    Sitting m_sitting;
    AutoKnockStop m_stop;
};

} // namespace klb
