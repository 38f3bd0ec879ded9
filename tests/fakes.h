/*
 * Stands in for sound, timers, clock and practice record, all in memory, so that a test decides
 * when time passes and can read back what was called. Sound players append to a SoundLog they can
 * share, which keeps the order of calls across players. A TimerBoard's factory hands out timers
 * that fire only through tickAll(); the factory points back to its board, so the board must
 * outlive it. The clock and the record answer from public fields that a test may change at any
 * moment.
 */
#pragma once

#include "clock.h"
#include "periodictimer.h"
#include "practicerecord.h"
#include "soundplayer.h"

#include <QStringList>

#include <memory>

// Test stand-ins that record what the screen asked of them.
namespace klb::test {

struct SoundLog {
    QStringList calls; // "<source>:<call>"
    // Matches whole entries: "bell:play" does not count "bell:stop".
    int count(const QString& call) const { return int(calls.count(call)); }
};

class FakeSoundPlayer final : public SoundPlayer {
public:
    explicit FakeSoundPlayer(std::shared_ptr<SoundLog> log)
        : m_log(std::move(log))
    {
    }
    void setSource(const QString& assetName) override
    {
        // Keeps the bare file name: "music/bell.mp3" becomes "bell", so a play is logged as
        // "bell:play".
        m_source = assetName.section(u'/', -1).section(u'.', 0, 0);
        record(QStringLiteral("source"));
    }
    void setLooping(bool looping) override { record(looping ? QStringLiteral("loop") : QStringLiteral("once")); }
    void play() override { record(QStringLiteral("play")); }
    void stop() override { record(QStringLiteral("stop")); }

private:
    void record(const QString& call) { m_log->calls << m_source + u':' + call; }
    std::shared_ptr<SoundLog> m_log;
    QString m_source;
};

// Timers that tick only when the test says so.
struct TimerBoard {
    struct Entry {
        std::chrono::milliseconds period;
        std::function<void()> tick;
        // Goes false when the timer's owner destroys its handle. The entry itself stays in timers,
        // so positions there do not shift.
        bool alive = true;
    };
    std::vector<std::shared_ptr<Entry>> timers;

    int running() const
    {
        return int(std::count_if(timers.begin(), timers.end(), [](const auto& t) { return t->alive; }));
    }
    void tickAll()
    {
        // Walks a copy, as a tick may create a timer and make the vector reallocate. The flag is
        // read at each entry's turn, so a timer destroyed by an earlier tick of the same round
        // stays quiet.
        for (const auto& t : std::vector(timers))
            if (t->alive)
                t->tick();
    }
    PeriodicTimerFactory factory()
    {
        return [this](std::chrono::milliseconds period, std::function<void()> tick) -> std::unique_ptr<PeriodicTimer> {
            auto entry = std::make_shared<Entry>(Entry{period, std::move(tick)});
            timers.push_back(entry);
            // Board and handle share the entry, so either may go first.
            return std::make_unique<Handle>(entry);
        };
    }

private:
    class Handle final : public PeriodicTimer {
    public:
        explicit Handle(std::shared_ptr<Entry> entry)
            : m_entry(std::move(entry))
        {
        }
        ~Handle() override { m_entry->alive = false; }

    private:
        std::shared_ptr<Entry> m_entry;
    };
};

// A clock the test sets, in whatever time zone it names.
class FakeClock final : public Clock {
public:
    QDateTime at = QDateTime(QDate(2026, 12, 16), QTime(9, 0), Qt::OffsetFromUTC, 8 * 3600);
    QDateTime now() const override { return at; }
};

// A record in memory, on a day the test picks.
class FakeRecord final : public PracticeRecord {
public:
    QDate day = QDate(2026, 12, 16);
    int hour = 9;
    int knocks = 0;
    RecordTally kept;
    Status state = Status::ready;
    QString reason;
    int setAsides = 0;

    void addKnock() override
    {
        // Counts calls over the whole test; clear() empties the tally but leaves this number.
        ++knocks;
        kept.add(day, hour, 1);
        emit changed();
    }
    const RecordTally& tally() const override { return kept; }
    QDate today() const override { return day; }
    Status status() const override { return state; }
    QString problem() const override { return reason; }
    QString filePath() const override { return QStringLiteral("/nowhere/practice-record.sqlite"); }
    void clear() override
    {
        kept = {};
        emit changed();
    }
    // Only counted: the tally stays and changed() is not emitted.
    void setAsideAndStartNew() override { ++setAsides; }
};

} // namespace klb::test
