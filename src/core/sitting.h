#pragma once

#include "periodictimer.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

namespace klb {

class Clock;
class KnockSession;

// One sitting as it ended: when it began, how long it lasted, its knocks and its practice.
struct SittingSummary {
    QDateTime start;
    std::chrono::seconds length{0};
    qint64 knocks = 0;
    QString practiceId;

    bool operator==(const SittingSummary&) const = default;
};

// This sitting: the knocks since the first one after the start or after the idle gap, and how long
// they have lasted. It ends by itself once the gap has passed without a knock, or when the user
// ends it (结束本次); the last sittings are kept, newest first.
class Sitting final : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::minutes defaultGap{10};
    static constexpr int keptSittings = 30;

    Sitting(KnockSession& session, const Clock& clock, PeriodicTimerFactory timers, QObject* parent = nullptr);
    ~Sitting() override;

    // The idle time that ends a sitting; a running one keeps its knocks and is measured by the new gap.
    void setGap(std::chrono::minutes gap);
    std::chrono::minutes gap() const { return m_gap; }
    // Which practice a sitting that starts belongs to.
    void setPracticeOf(std::function<QString()> current) { m_practiceOf = std::move(current); }

    bool running() const { return m_running; }
    qint64 count() const { return m_count; }
    QDateTime start() const { return m_start; }
    QString practiceId() const { return m_practiceId; }
    // From the first knock until now while it runs; this and count() are 0 when none does.
    std::chrono::seconds length() const;
    // The ended sittings, newest first, at most keptSittings.
    const QList<SittingSummary>& past() const { return m_past; }
    // Earlier runs' sittings, newest first, from where they are kept; this run's stay ahead of them.
    void setKept(const QList<SittingSummary>& kept);
    // What is kept has been replaced as a whole (a restored backup): the past is its, this run's
    // sittings ended before it not among them.
    void replaceKept(const QList<SittingSummary>& kept);

    // 结束本次: the running sitting, if any, ends now.
    void end();
    // At quit: the running sitting ends as an idle one does, at its last knock.
    void close() { idle(); }

signals:
    void started();
    // After each knock of the running sitting.
    void counted(qint64 count);
    // The running sitting's last knock has been taken back; at 0 it was its only one, and the sitting is
    // gone as if it had never started (not kept, nothing ended).
    void takenBack(qint64 count);
    // byUser: by 结束本次 rather than by the idle gap.
    void ended(const klb::SittingSummary& summary, bool byUser);
    void pastChanged();

private:
    void knocked();
    void takeBack();
    void idle();
    void finish(const QDateTime& at, bool byUser);
    void armIdle();

    KnockSession& m_session;
    const Clock& m_clock;
    PeriodicTimerFactory m_timers;
    std::function<QString()> m_practiceOf;
    std::chrono::minutes m_gap = defaultGap;
    std::unique_ptr<PeriodicTimer> m_idle;
    bool m_running = false;
    qint64 m_count = 0;
    QDateTime m_start;
    QDateTime m_last;
    QString m_practiceId;
    QList<SittingSummary> m_past;
};

} // namespace klb
