#pragma once

#include "periodictimer.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

namespace klb {

class KnockSession;

// What Ctrl+Z can take back: a reset for 10 s, the last knock for 5 s. A reset is in the store at once
// and its undo writes the merit back, so a process killed inside the window leaves the reset whole and
// final; nothing of it is kept across a restart, where the window has passed.
class KnockUndo final : public QObject {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds resetWindow{10000};
    static constexpr std::chrono::milliseconds knockWindow{5000};
    enum class Kind { none, reset, knock };

    KnockUndo(KnockSession& session, PeriodicTimerFactory timers, QObject* parent = nullptr);
    ~KnockUndo() override;

    bool canUndoReset() const { return m_reset.timer != nullptr; }
    bool canTakeBackKnock() const { return m_knock.timer != nullptr; }
    // The newer of the two that is still offered; none when neither is.
    Kind offered() const;
    // Undoes what offered() names.
    Kind undo();
    // Puts the merit of before the reset back into the practice that was reset, knocks since kept on top.
    bool undoReset();
    // The last knock out of its practice's merit and out of its day and hour in the record.
    bool takeBackKnock();

signals:
    // What can be undone has changed.
    void changed();
    // A reset can be undone for resetWindow from now.
    void resetOffered();
    void undone(klb::KnockUndo::Kind kind);

private:
    void knocked(const QString& practiceId);
    void reset(const QString& practiceId, qint64 before);
    // A new window in place of window's, ended by its first tick after the event loop has left the
    // timer (never destroyed under its own tick); serial tells a later window from the one that ticked.
    struct Window {
        std::unique_ptr<PeriodicTimer> timer;
        quint64 serial = 0;
    };
    void open(std::chrono::milliseconds length, Window& window);

    KnockSession& m_session;
    PeriodicTimerFactory m_timers;
    QString m_resetPractice;
    qint64 m_before = 0;
    QString m_knockPractice;
    Kind m_newest = Kind::none;
    Window m_reset;
    Window m_knock;
};

} // namespace klb
