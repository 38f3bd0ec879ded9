#pragma once

#include "homecommands.h"
#include "knockinstruction.h"
#include "knocksession.h"
#include "meritstore.h"
#include "practice.h"
#include "soundplayer.h"

#include <QWidget>

#include <functional>

class QLabel;

namespace klb {

class Announcer;
class FloatingMerits;
class HomeButtons;
class KnockSounds;
class Navigator;
class PracticeBook;
class PracticeRecord;
class PracticeSwitcher;
class ProgressLine;
class Settings;
class Sitting;
class SittingLine;
class SyncedCounts;
class StoreBanner;
class WoodblockView;

// The knock screen, a view of the session: the merit count, the woodblock,
// and the buttons for reset, auto-knock, sound and about. Its own are the
// bob and the sounds of a knock. Changes go through redraw(), which gives one
// build per turn of the event loop however often it is asked.
class MyHomePage final : public QWidget {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds autoKnockPeriod = KnockSession::autoKnockPeriod;

    MyHomePage(const QString& title, Navigator& navigator, KnockSession& session, PracticeBook& book, MeritStore& store,
               const SoundPlayerFactory& sounds, PracticeRecord& record, Settings* settings = nullptr,
               QWidget* parent = nullptr);
    ~MyHomePage() override;

    void add() { m_session.knock(); }
    void stop();
    void toggleAutoKnock() { m_session.toggleAutoKnock(); }
    void toggleSound() { m_session.toggleSound(); }
    void resetMerit();
    // Reads the merit again (a restored backup's).
    void reloadCredit() { m_session.reloadCredit(); }
    void openResetDialog() { m_commands->openResetDialog(); }
    void openAbout() { m_commands->openAbout(); }
    void openStats() { m_commands->openStats(); }
    // Where set, the context menu offers 小木板, the small woodblock.
    void setMiniWindowOpener(std::function<void()> open);
    // The banner says what the sync folder could not do.
    void followSync(SyncedCounts& counts);
    // Where set, the context menu offers 撤销上一次叩击 while offered() says so.
    void setTakeBack(std::function<void()> run, std::function<bool()> offered);
    void openSettings() { m_commands->openSettings(); }
    // With settings: the sitting's line, 结束本次 and 重新开始本轮 in the menu, the dedication, and the
    // chant following 诵经. end is what 结束本次 does.
    void followSitting(Sitting& sitting, std::function<void()> end, const PeriodicTimerFactory& timers);
    // At pos, or under the focus when opened from the keyboard.
    void openMenu(const QPoint& globalPos);

    QString title() const { return m_title; }
    KnockSession& session() const { return m_session; }
    // The current practice's.
    qint64 credit() const;
    KnockInstruction knockControl() const { return m_knockControl; }
    bool mantraPlaying() const;
    bool soundOn() const { return m_session.soundOn(); }
    bool autoKnockOn() const { return m_session.autoKnockOn(); }
    int buildCount() const { return m_buildCount; }

    WoodblockView* woodblock() const { return m_woodblock; }
    QLabel* meritLabel() const { return m_meritLabel; }
    // Hidden with one practice.
    PracticeSwitcher* switcher() const { return m_switcher; }
    StoreBanner* storeBanner() const { return m_storeBanner; }
    // Null without settings.
    ProgressLine* progressLine() const { return m_progress; }
    FloatingMerits* floatingMerits() const { return m_floating; }
    // Null until followSitting().
    SittingLine* sittingLine() const { return m_sittingLine; }

signals:
    // Once, when the screen has first been painted: the moment to start
    // work that must not delay the first frame.
    void firstPainted();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void knocked();
    void autoKnockSwitched(bool on);
    void sayIfSilent();
    void redraw();
    void build();

    const QString m_title;
    Navigator& m_navigator;
    KnockSession& m_session;
    PracticeBook& m_book;
    PracticeRecord& m_record;
    Settings* m_settings;

    KnockInstruction m_knockControl = KnockInstruction::hold;
    KnockSounds* m_sounds;

    bool m_buildPending = false;
    bool m_painted = false;
    bool m_soundLossSaid = false;
    int m_buildCount = 0;

    QLabel* m_meritLabel;
    PracticeSwitcher* m_switcher;
    // The practice whose merit the line shows: a switch is said apart from a knock.
    QString m_shownPractice;
    // The record's list was read since the last build: a change of practice then is not the user's.
    bool m_listRead = false;
    StoreBanner* m_storeBanner;
    WoodblockView* m_woodblock;
    HomeButtons* m_buttons;
    HomeCommands* m_commands;
    Announcer* m_meritAnnouncer;
    ProgressLine* m_progress = nullptr;
    SittingLine* m_sittingLine = nullptr;
    // Which practice the knock being told counted towards (the session says it just before).
    QString m_knockedPractice = Practice::firstId;
    // Made at the first knock that shows one.
    FloatingMerits* m_floating = nullptr;
};

} // namespace klb
