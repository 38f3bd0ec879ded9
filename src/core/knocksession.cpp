#include "knocksession.h"

#include "futurewatch.h"
#include "meritstore.h"
#include "practicebook.h"
#include "practicerecord.h"
#include "saturating.h"
#include "soundoutput.h"

#include <QPointer>

namespace klb {

KnockSession::KnockSession(MeritStore& store, PracticeRecord& record, PeriodicTimerFactory timers, QObject* parent)
    : KnockSession(store, record, *new PracticeBook, std::move(timers), parent)
{
    m_ownBook.reset(&m_book);
}

KnockSession::KnockSession(MeritStore& store, PracticeRecord& record, PracticeBook& book, PeriodicTimerFactory timers,
                           QObject* parent)
    : QObject(parent)
    , m_store(store)
    , m_record(record)
    , m_book(book)
    , m_timers(std::move(timers))
{
    readCredit(false);
    // The merit shown is the new current practice's.
    connect(&m_book, &PracticeBook::currentChanged, this, [this] { emit creditChanged(credit()); });
    // Queued: whoever fills the book from the record has done so by then.
    connect(&m_record, &PracticeRecord::practicesRead, this, &KnockSession::recordRead, Qt::QueuedConnection);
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
    knockPractice(m_book.currentId());
}

qint64 KnockSession::credit() const
{
    return creditOf(m_book.currentId());
}

qint64 KnockSession::creditOf(const QString& practiceId) const
{
    return practiceId == Practice::firstId ? m_credit : m_record.meritOf(practiceId);
}

qint64 KnockSession::creditOfAll() const
{
    qint64 sum = 0;
    for (const Practice& practice : m_book.practices())
        sum = saturatingAdd(sum, creditOf(practice.id));
    return sum;
}

bool KnockSession::knockPractice(const QString& practiceId)
{
    if (!m_book.find(practiceId))
        return false;
    m_record.addKnock(practiceId);
    if (practiceId == Practice::firstId) {
        m_store.addCredit();
        // The merit shown is the store's: what it holds after the knock, read back.
        readCredit(true);
    } else {
        // The record raised it with the knock, at once.
        m_creditNews = true;
        announce(practiceId);
    }
    emit practiceKnocked(practiceId);
    emit knocked();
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
        m_autoKnockTimer = m_timers(m_autoKnockPeriod, [this] { knock(); });
    else
        m_autoKnockTimer.reset();
    emit autoKnockOnChanged(on);
    if (!on)
        emit silenced();
}

void KnockSession::setAutoKnockPeriod(std::chrono::milliseconds period)
{
    if (period <= std::chrono::milliseconds(0) || period == m_autoKnockPeriod)
        return;
    m_autoKnockPeriod = period;
    if (m_autoKnockTimer)
        m_autoKnockTimer = m_timers(m_autoKnockPeriod, [this] { knock(); });
}

void KnockSession::resetMerit()
{
    const QString id = m_book.currentId();
    if (id == Practice::firstId) {
        // Read before the reset in the store's own order, so a knock not yet read back is part of it.
        const QFuture<qint64> before = m_store.loadCredit();
        m_store.deleteCredit();
        setCredit(0, true);
        FutureWatch::then(this, before, [this, id](qint64 credit) { emit meritReset(id, credit); });
        return;
    }
    const qint64 before = m_record.meritOf(id);
    m_record.resetMeritOf(id);
    m_creditNews = true;
    announce(id);
    emit meritReset(id, before);
}

void KnockSession::changeCredit(const QString& practiceId, qint64 by)
{
    if (practiceId == Practice::firstId) {
        m_store.changeCredit(by);
        readCredit(true);
        return;
    }
    // A practice removed since has no merit to change.
    if (!m_book.find(practiceId))
        return;
    m_record.changeMeritOf(practiceId, by);
    m_creditNews = true;
    announce(practiceId);
}

void KnockSession::takeBackKnock(const QString& practiceId)
{
    // First, so that a count made of knocks (the sitting's) has dropped when the merit and record say theirs.
    emit knockTakenBack(practiceId);
    // The merit loses the knock even where the record cannot give it back (emptied since); the
    // record's take-back lowers the merit of any practice but 功德 itself.
    if (m_record.takeBackKnock() && practiceId != Practice::firstId) {
        m_creditNews = true;
        announce(practiceId);
        return;
    }
    changeCredit(practiceId, -1);
}

void KnockSession::reloadCredit()
{
    readCredit(true);
    recordRead();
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
    emit practiceCreditChanged(Practice::firstId, credit);
    if (m_book.currentId() == Practice::firstId)
        emit creditChanged(credit);
}

void KnockSession::announce(const QString& practiceId)
{
    const qint64 merit = creditOf(practiceId);
    emit practiceCreditChanged(practiceId, merit);
    if (practiceId == m_book.currentId())
        emit creditChanged(merit);
}

// The others' merits as the record holds them now (read at start, or restored).
void KnockSession::recordRead()
{
    for (const Practice& practice : m_book.practices()) {
        if (practice.id != Practice::firstId)
            announce(practice.id);
    }
}

} // namespace klb
