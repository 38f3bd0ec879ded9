#pragma once

#include "periodictimer.h"

#include <QObject>

#include <chrono>
#include <memory>

namespace klb {

class MeritStore;
class PracticeBook;
class PracticeRecord;
class SoundOutput;

// The state of a practice that every view shows and changes: the merit, the
// sound switch and auto-knock, and the knock itself. One per run, built by the
// composition root; the knock screen, the tray, 小木板, the statistics screen,
// the desktop's actions and the global shortcut all follow it. Knocks count
// towards the book's current practice: 功德's merit is the merit store's
// "credit", every other practice's the record's, raised with its knock.
class KnockSession final : public QObject {
    Q_OBJECT
    Q_PROPERTY(qint64 credit READ credit NOTIFY creditChanged)
    Q_PROPERTY(bool soundOn READ soundOn WRITE setSoundOn NOTIFY soundOnChanged)
    Q_PROPERTY(bool autoKnockOn READ autoKnockOn WRITE setAutoKnockOn NOTIFY autoKnockOnChanged)
    Q_PROPERTY(bool soundAvailable READ soundAvailable NOTIFY soundAvailableChanged)

public:
    static constexpr std::chrono::milliseconds autoKnockPeriod{2000};

    // Reads the stored merit and sound switch; until they arrive, 0 and on.
    KnockSession(MeritStore& store, PracticeRecord& record, PracticeBook& book, PeriodicTimerFactory timers,
                 QObject* parent = nullptr);
    // Over a book of its own, which holds 功德 alone.
    KnockSession(MeritStore& store, PracticeRecord& record, PeriodicTimerFactory timers, QObject* parent = nullptr);
    ~KnockSession() override;

    // The current practice's merit.
    qint64 credit() const;
    PracticeBook& book() const { return m_book; }
    // Whether the merit shown came from a knock, a reset or a reload rather than the start.
    bool creditIsNews() const { return m_creditNews; }
    // A practice's merit; all of them summed.
    qint64 creditOf(const QString& practiceId) const;
    qint64 creditOfAll() const;
    bool soundOn() const { return m_soundOn; }
    bool autoKnockOn() const { return m_autoKnockTimer != nullptr; }
    // Whether the sound output can reach a sound server; the switch keeps the user's choice either way.
    bool soundAvailable() const { return m_soundAvailable; }

    // One knock of the current practice: counted, stored, and the merit read back from the store.
    void knock();
    // A knock for that practice without switching to it; false for an unknown one.
    bool knockPractice(const QString& practiceId);
    void setSoundOn(bool on);
    void toggleSound() { setSoundOn(!m_soundOn); }
    void setAutoKnockOn(bool on);
    void toggleAutoKnock() { setAutoKnockOn(!autoKnockOn()); }
    // The time between auto-knock's knocks; a running auto-knock takes it from its next knock.
    void setAutoKnockPeriod(std::chrono::milliseconds period);
    std::chrono::milliseconds autoKnockPeriodNow() const { return m_autoKnockPeriod; }
    // The current practice's only.
    void resetMerit();
    // Adds by (negative: takes away) to that practice's merit, and says it: an undo.
    void changeCredit(const QString& practiceId, qint64 by);
    // The last knock, of that practice, out of the record and the merit.
    void takeBackKnock(const QString& practiceId);
    // Reads every practice's merit again (a restored backup's, the sync folder's).
    void reloadCredit();
    // Follows what the output says of its sound server.
    void followSound(SoundOutput& output);

signals:
    // The current practice's merit has been read: after a knock, a reset, a reload, a switch of
    // practice or at the start, also when the number is the same.
    void creditChanged(qint64 credit);
    // Any practice's merit, the current one's included, as creditChanged says it.
    void practiceCreditChanged(const QString& practiceId, qint64 credit);
    // A reset of that practice has been applied; before is the merit held just ahead of it.
    void meritReset(const QString& practiceId, qint64 before);
    void soundOnChanged(bool on);
    void autoKnockOnChanged(bool on);
    void soundAvailableChanged(bool available);
    // At the instant of each knock, before its merit is read back: for the sound and the bob.
    void knocked();
    // Just before knocked(): which practice it counted towards (not always the current one).
    void practiceKnocked(const QString& practiceId);
    // The last knock, of that practice, is being taken back: said before its merit and record change.
    void knockTakenBack(const QString& practiceId);
    // The sound switched off or auto-knock ended: whatever sounds stops now.
    void silenced();

private:
    void readCredit(bool news);
    // 功德's, from the merit store.
    void setCredit(qint64 credit, bool news);
    // Another practice's changed in the record.
    void announce(const QString& practiceId);
    void recordRead();

    MeritStore& m_store;
    PracticeRecord& m_record;
    std::unique_ptr<PracticeBook> m_ownBook;
    PracticeBook& m_book;
    PeriodicTimerFactory m_timers;
    // 功德's.
    qint64 m_credit = 0;
    bool m_creditNews = false;
    bool m_soundOn = true;
    bool m_soundAvailable = true;
    std::chrono::milliseconds m_autoKnockPeriod = autoKnockPeriod;
    std::unique_ptr<PeriodicTimer> m_autoKnockTimer;
};

} // namespace klb
