#pragma once

#include "soundplayer.h"

#include <QDate>
#include <QHash>
#include <QLabel>

#include <memory>

namespace klb {

class Navigator;
class PracticeBook;
class PracticeRecord;
class Settings;
class Sitting;

// The line under the merit: today's round and the daily goal, counted on
// today's knocks in the record, so they survive a restart and start again
// each day. Hidden while neither is set. A knock that fills a round rings the
// bell and says "圆满一轮"; the one that reaches the goal says so once a day.
// Knocks made while the record is still being read are held until today's
// figure arrives, and told then: nothing is said on a figure not yet known.
// All of it is the current practice's: its own round size and goal (else
// 设置's) and its knocks of today; another practice's knocks leave it be.
class ProgressLine final : public QLabel {
    Q_OBJECT

public:
    ProgressLine(Navigator& navigator, PracticeRecord& record, PracticeBook& book, Settings& settings,
                 SoundPlayerFactory sounds, QWidget* parent = nullptr);
    ~ProgressLine() override;

    // After the record has the knock of that practice; the bell sounds only with sound on.
    void knocked(const QString& practiceId, bool soundOn);
    // Call once it has its place: it shows itself when there is something to say.
    void refresh();
    // With 显示本次 on, rounds count from the sitting's first knock.
    void followSitting(Sitting& sitting);
    // 重新开始本轮: the round line starts again at 0 from the knocks counted so far.
    void restartRound();
    // For the volume: null while the bell is not wanted.
    SoundPlayer* bell() const { return m_bell.get(); }

signals:
    // After the line shows the knock that filled a round, or reached today's goal (once a day).
    void roundCompleted();
    void goalReached();

private:
    void roundsChanged();
    void practiceSwitched();
    int roundSize() const;
    int dailyGoal() const;
    qint64 todaysKnocks() const;
    void applyBellVolume();
    void recordChanged();
    bool todayKnown() const;
    // The knocks that took today from before to after: the bell and the notice they earn.
    void tell(qint64 before, qint64 after, bool soundOn);
    bool bySitting() const;
    // What rounds count, of today's knocks or the sitting's, past where 重新开始本轮 left them.
    qint64 roundKnocks(qint64 today) const;
    bool bellWanted() const;
    void followBell();

    Navigator& m_navigator;
    PracticeRecord& m_record;
    Settings& m_settings;
    SoundPlayerFactory m_sounds;
    // Made only while rounds and the bell are on: no decoded bell otherwise.
    std::unique_ptr<SoundPlayer> m_bell;
    PracticeBook& m_book;
    // By practice: the day its goal was last met.
    QHash<QString, QDate> m_goalMetOn;
    Sitting* m_sitting = nullptr;
    // Where 重新开始本轮 set the round line back to 0, in what rounds count.
    mutable qint64 m_roundBase = 0;
    // The current practice's knocks before today's figure was read, and whether sound was on at the last of them.
    qint64 m_early = 0;
    bool m_earlySound = false;
};

} // namespace klb
