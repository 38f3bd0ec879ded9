#include "knocksession.h"

#include "futurewatch.h"
#include "meritstore.h"
#include "practicerecord.h"
#include "soundoutput.h"

#include <QPointer>

namespace klb {

KnockSession::KnockSession(MeritStore& store, PracticeRecord& record, PeriodicTimerFactory timers, QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_record(record)
    , m_timers(std::move(timers))
{
    readCredit(false);
    FutureWatch::then(this, m_store.loadSound(), [this](bool on) {
        m_soundOn = on;
        emit soundOnChanged(on);
    });
}

// The timer goes first: a tick never finds the session half gone.
KnockSession::~KnockSession()
{
    m_autoKnockTimer.reset();
}

void KnockSession::knock()
{
    m_record.addKnock();
    m_store.addCredit();
    // The merit shown is the store's: what it holds after the knock, read back.
    readCredit(true);
    emit knocked();
}

qint64 KnockSession::creditOf(const QString& practiceId) const
{
    return practiceId == Practice::firstId ? m_credit : 0;
}

qint64 KnockSession::creditOfAll() const
{
    return m_credit;
}

bool KnockSession::knockPractice(const QString& practiceId)
{
    if (practiceId != Practice::firstId)
        return false;
    knock();
    return true;
}

void KnockSession::setSoundOn(bool on)
{
    m_soundOn = on;
    m_store.setSound(on);
    emit soundOnChanged(on);
    if (!on)
        emit silenced();
}

void KnockSession::setAutoKnockOn(bool on)
{
    if (on == autoKnockOn())
        return;
    if (on)
        m_autoKnockTimer = m_timers(autoKnockPeriod, [this] { knock(); });
    else
        m_autoKnockTimer.reset();
    emit autoKnockOnChanged(on);
    if (!on)
        emit silenced();
}

void KnockSession::resetMerit()
{
    m_store.deleteCredit();
    setCredit(0, true);
}

void KnockSession::reloadCredit()
{
    readCredit(true);
}

void KnockSession::followSound(SoundOutput& output)
{
    output.onAvailability([self = QPointer<KnockSession>(this)](bool available) {
        if (!self || self->m_soundAvailable == available)
            return;
        self->m_soundAvailable = available;
        emit self->soundAvailableChanged(available);
    });
}

void KnockSession::readCredit(bool news)
{
    FutureWatch::then(this, m_store.loadCredit(), [this, news](qint64 n) { setCredit(n, news); });
}

void KnockSession::setCredit(qint64 credit, bool news)
{
    m_credit = credit;
    m_creditNews = m_creditNews || news;
    emit creditChanged(credit);
}

} // namespace klb
