#include "autoknockstop.h"

#include "knocksession.h"
#include "practicerecord.h"
#include "rounds.h"
#include "settings.h"
#include "sitting.h"

namespace klb {

AutoKnockStop::AutoKnockStop(KnockSession& session, PracticeRecord& record, Settings& settings, Sitting* sitting,
                             QObject* parent)
    : QObject(parent)
    , m_session(session)
    , m_record(record)
    , m_settings(settings)
    , m_sitting(sitting)
{
    // After the sitting has counted the knock, where there is one.
    if (m_sitting)
        connect(m_sitting, &Sitting::counted, this, &AutoKnockStop::knocked);
    else
        connect(&m_session, &KnockSession::knocked, this, &AutoKnockStop::knocked);
}

bool AutoKnockStop::stops(Rule rule, qint64 knocksToday, qint64 sittingKnocks, bool bySitting, int roundSize, int goal)
{
    switch (rule) {
    case roundDone:
        return Rounds::completed(bySitting ? sittingKnocks : knocksToday, roundSize);
    case goalMet:
        // The knock that meets it, not every one after: auto-knock switched on past the goal goes on.
        return goal > 0 && knocksToday == goal;
    case never:
        break;
    }
    return false;
}

void AutoKnockStop::knocked()
{
    const auto rule = Rule(m_settings.autoKnockStop());
    if (!m_session.autoKnockOn() || rule == never)
        return;
    const bool bySitting = m_sitting && m_settings.showSitting();
    // Today's figure counts only once the record has been read.
    if (!m_record.isLoaded() && (rule == goalMet || !bySitting))
        return;
    const qint64 today = m_record.tally().on(m_record.today());
    if (stops(rule, today, m_sitting ? m_sitting->count() : 0, bySitting, m_settings.roundSize(),
              m_settings.dailyGoal()))
        m_session.setAutoKnockOn(false);
}

} // namespace klb
