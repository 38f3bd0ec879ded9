#include "knockundo.h"

#include "knocksession.h"

namespace klb {

KnockUndo::KnockUndo(KnockSession& session, PeriodicTimerFactory timers, QObject* parent)
    : QObject(parent)
    , m_session(session)
    , m_timers(std::move(timers))
{
    connect(&session, &KnockSession::practiceKnocked, this, &KnockUndo::knocked);
    connect(&session, &KnockSession::meritReset, this, &KnockUndo::reset);
}

// The timers go first: a tick never finds the rest half gone.
KnockUndo::~KnockUndo()
{
    m_reset.timer.reset();
    m_knock.timer.reset();
}

KnockUndo::Kind KnockUndo::offered() const
{
    if (m_newest == Kind::knock && canTakeBackKnock())
        return Kind::knock;
    if (canUndoReset())
        return Kind::reset;
    return canTakeBackKnock() ? Kind::knock : Kind::none;
}

KnockUndo::Kind KnockUndo::undo()
{
    const Kind kind = offered();
    if (kind == Kind::reset)
        undoReset();
    else if (kind == Kind::knock)
        takeBackKnock();
    return kind;
}

bool KnockUndo::undoReset()
{
    if (!m_reset.timer)
        return false;
    m_reset.timer.reset();
    m_session.changeCredit(m_resetPractice, m_before);
    emit changed();
    emit undone(Kind::reset);
    return true;
}

bool KnockUndo::takeBackKnock()
{
    if (!m_knock.timer)
        return false;
    m_knock.timer.reset();
    m_session.takeBackKnock(m_knockPractice);
    emit changed();
    emit undone(Kind::knock);
    return true;
}

void KnockUndo::knocked(const QString& practiceId)
{
    m_knockPractice = practiceId;
    m_newest = Kind::knock;
    open(knockWindow, m_knock);
    emit changed();
}

void KnockUndo::reset(const QString& practiceId, qint64 before)
{
    // The knock before a reset is no longer in the merit to be taken out.
    m_knock.timer.reset();
    if (before <= 0) {
        m_reset.timer.reset();
        emit changed();
        return;
    }
    // Two resets of one practice in a row: the second's "before" is what the first left, so the
    // first's stays undoable. A reset of another practice is the one offered now.
    if (m_reset.timer && practiceId == m_resetPractice)
        before += m_before;
    m_resetPractice = practiceId;
    m_before = before;
    m_newest = Kind::reset;
    open(resetWindow, m_reset);
    emit changed();
    emit resetOffered();
}

void KnockUndo::open(std::chrono::milliseconds length, Window& window)
{
    const quint64 serial = ++window.serial;
    window.timer = m_timers(length, [this, &window, serial] {
        QMetaObject::invokeMethod(
            this,
            [this, &window, serial] {
                if (window.serial != serial || !window.timer)
                    return;
                window.timer.reset();
                emit changed();
            },
            Qt::QueuedConnection);
    });
}

} // namespace klb
