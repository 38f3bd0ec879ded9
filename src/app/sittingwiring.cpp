/*
 * Keeps a sitting and auto-knock in step with the settings. The constructor applies the present
 * values, then connects the same lambdas to the change signals, so start and later changes take
 * one path. Finished sittings pass to the store when there is one.
 */
#include "sittingwiring.h"

#include "knocksession.h"
#include "settings.h"
#include "sittingstore.h"

namespace klb {

SittingWiring::SittingWiring(KnockSession& session, PracticeRecord& record, Settings& settings, const Clock& clock,
                             const PeriodicTimerFactory& timers, SittingStore* store)
    : m_session(session)
    , m_settings(settings)
    , m_sitting(session, clock, timers)
    , m_stop(session, record, settings, &m_sitting)
{
    const auto gap = [this] { m_sitting.setGap(std::chrono::minutes(m_settings.sittingGap())); };
    const auto pace = [this] { m_session.setAutoKnockPeriod(std::chrono::milliseconds(m_settings.autoKnockPace())); };
    // Applied by hand once, since the signals tell only of later changes.
    gap();
    pace();
    QObject::connect(&settings, &Settings::sittingGapChanged, &m_sitting, gap);
    QObject::connect(&settings, &Settings::autoKnockPaceChanged, &session, pace);
    // Auto-knock's state is kept only while it is to be remembered.
    const auto keep = [this] {
        if (m_settings.rememberAutoKnock())
            m_settings.setAutoKnockWasOn(m_session.autoKnockOn());
    };
    QObject::connect(&session, &KnockSession::autoKnockOnChanged, &session, keep);
    // Turning the memory on while auto-knock runs stores that state at once, without waiting for
    // the next toggle.
    QObject::connect(&settings, &Settings::rememberAutoKnockChanged, &session, keep);
    // Comes after pace(), so a resumed auto-knock starts with the period from the settings already
    // set.
    if (settings.rememberAutoKnock() && settings.autoKnockWasOn())
        session.setAutoKnockOn(true);
    if (store)
        keepIn(*store);
}

void SittingWiring::keepIn(SittingStore& store)
{
    // The store puts each ahead of the earlier runs', read or not by then.
    QObject::connect(&m_sitting, &Sitting::ended, &m_sitting,
                     [&store](const SittingSummary& summary) { store.keep(summary); });
    store.load([this](const QList<SittingSummary>& kept, bool replaced) {
        if (replaced)
            m_sitting.replaceKept(kept);
        else
            m_sitting.setKept(kept);
    });
}

std::function<void()> SittingWiring::ender(std::function<void()> showWindow)
{
    // The returned function holds this, so it must not be called after the wiring is gone. The
    // running check and the window come before end(), while the sitting is still under way.
    return [this, showWindow = std::move(showWindow)] {
        if (m_sitting.running() && m_settings.dedication() && showWindow)
            showWindow();
        m_sitting.end();
    };
}

} // namespace klb
