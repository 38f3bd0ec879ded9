#include "sitting.h"

#include "clock.h"
#include "knocksession.h"
#include "practice.h"

#include <algorithm>

namespace klb {

Sitting::Sitting(KnockSession& session, const Clock& clock, PeriodicTimerFactory timers, QObject* parent)
    : QObject(parent)
    , m_session(session)
    , m_clock(clock)
    , m_timers(std::move(timers))
{
    connect(&m_session, &KnockSession::knocked, this, &Sitting::knocked);
    connect(&m_session, &KnockSession::knockTakenBack, this, &Sitting::takeBack);
}

// The timer goes first: a tick never finds the sitting half gone.
Sitting::~Sitting()
{
    m_idle.reset();
}

void Sitting::setGap(std::chrono::minutes gap)
{
    if (gap <= std::chrono::minutes(0) || gap == m_gap)
        return;
    m_gap = gap;
    if (!m_running)
        return;
    // Measured from the last knock, as if the new gap had been set before it.
    if (m_clock.now() >= m_last.addSecs(std::chrono::seconds(m_gap).count()))
        idle();
    else
        armIdle();
}

std::chrono::seconds Sitting::length() const
{
    if (!m_running)
        return std::chrono::seconds(0);
    return std::chrono::seconds(std::max<qint64>(0, m_start.secsTo(m_clock.now())));
}

void Sitting::setKept(const QList<SittingSummary>& kept)
{
    QList<SittingSummary> all = m_past;
    for (const SittingSummary& earlier : kept) {
        if (all.size() >= keptSittings)
            break;
        all << earlier;
    }
    m_past = all;
    emit pastChanged();
}

void Sitting::replaceKept(const QList<SittingSummary>& kept)
{
    m_past = kept.mid(0, keptSittings);
    emit pastChanged();
}

void Sitting::end()
{
    if (m_running)
        finish(m_clock.now(), true);
}

void Sitting::knocked()
{
    const QDateTime now = m_clock.now();
    // A gap the timer slept through (a suspended machine) still ends the sitting before this knock.
    if (m_running && now >= m_last.addSecs(std::chrono::seconds(m_gap).count()))
        finish(m_last, false);
    const bool starting = !m_running;
    if (starting) {
        m_running = true;
        m_count = 0;
        m_start = now;
        m_practiceId = m_practiceOf ? m_practiceOf() : Practice::firstId;
    }
    m_last = now;
    ++m_count;
    armIdle();
    if (starting)
        emit started();
    emit counted(m_count);
}

// The knock taken back is the last one, the running sitting's: a sitting ended since keeps its count.
void Sitting::takeBack()
{
    if (!m_running || m_count <= 0)
        return;
    if (--m_count == 0) {
        m_idle.reset();
        m_running = false;
    }
    emit takenBack(m_count);
}

void Sitting::idle()
{
    if (m_running)
        finish(m_last, false);
}

void Sitting::armIdle()
{
    m_idle.reset();
    if (m_timers)
        m_idle = m_timers(m_gap, [this] { idle(); });
}

// An idle sitting lasted until its last knock; one ended by hand, until then.
void Sitting::finish(const QDateTime& at, bool byUser)
{
    m_idle.reset();
    m_running = false;
    const SittingSummary summary{m_start, std::chrono::seconds(std::max<qint64>(0, m_start.secsTo(at))), m_count,
                                 m_practiceId};
    m_count = 0;
    m_past.prepend(summary);
    while (m_past.size() > keptSittings)
        m_past.removeLast();
    emit ended(summary, byUser);
    emit pastChanged();
}

} // namespace klb
