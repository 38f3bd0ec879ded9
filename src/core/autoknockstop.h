#pragma once

#include <QObject>

namespace klb {

class KnockSession;
class PracticeRecord;
class Settings;
class Sitting;

// Switches auto-knock off by the rule 自动叩击停止于 names: at the knock that fills a round, or at
// the one that meets today's goal; by default never. Rounds are counted as the round line counts
// them: on today's knocks, or with 显示本次 on on the sitting's.
class AutoKnockStop final : public QObject {
    Q_OBJECT

public:
    enum Rule { never = 0, roundDone = 1, goalMet = 2 };

    AutoKnockStop(KnockSession& session, PracticeRecord& record, Settings& settings, Sitting* sitting = nullptr,
                  QObject* parent = nullptr);

    // Whether the knock that brought today to knocksToday (and the sitting to sittingKnocks) ends it.
    static bool stops(Rule rule, qint64 knocksToday, qint64 sittingKnocks, bool bySitting, int roundSize, int goal);

private:
    void knocked();

    KnockSession& m_session;
    PracticeRecord& m_record;
    Settings& m_settings;
    Sitting* m_sitting;
};

} // namespace klb
