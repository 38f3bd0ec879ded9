#pragma once

#include "knockinstruction.h"
#include "meritstore.h"
#include "periodictimer.h"
#include "soundplayer.h"

#include <QWidget>

#include <functional>
#include <memory>

class QLabel;

namespace klb {

class Announcer;
class FloatingMerits;
class HomeButtons;
class HomeMenu;
class KnockSounds;
class Navigator;
class PracticeRecord;
class ProgressLine;
class Settings;
class StoreBanner;
class WoodblockView;

// The knock screen: the merit count, the woodblock, and the buttons for
// reset, auto-knock, sound and about. State changes go through redraw(),
// which gives one build per turn of the event loop however often it is asked.
class MyHomePage final : public QWidget {
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds autoKnockPeriod{2000};

    MyHomePage(const QString& title, Navigator& navigator, MeritStore& store, const SoundPlayerFactory& sounds,
               PeriodicTimerFactory timers, PracticeRecord& record, Settings* settings = nullptr,
               QWidget* parent = nullptr);
    ~MyHomePage() override;

    void add();
    void stop();
    void toggleAutoKnock();
    void toggleSound();
    void resetMerit();
    // Reads the merit again (a restored backup's).
    void reloadCredit();
    void openResetDialog();
    void openAbout();
    void openStats();
    // Where set, the context menu offers 小木板, the small woodblock.
    void setMiniWindowOpener(std::function<void()> open);
    void openSettings();
    // At pos, or under the focus when opened from the keyboard.
    void openMenu(const QPoint& globalPos);

    QString title() const { return m_title; }
    qint64 credit() const { return m_credit; }
    KnockInstruction knockControl() const { return m_knockControl; }
    bool mantraPlaying() const;
    bool soundOn() const { return m_soundOn; }
    bool autoKnockOn() const { return m_autoKnockTimer != nullptr; }
    int buildCount() const { return m_buildCount; }

    WoodblockView* woodblock() const { return m_woodblock; }
    QLabel* meritLabel() const { return m_meritLabel; }
    StoreBanner* storeBanner() const { return m_storeBanner; }
    // Null without settings.
    ProgressLine* progressLine() const { return m_progress; }
    FloatingMerits* floatingMerits() const { return m_floating; }

signals:
    // Once, when the screen has first been painted: the moment to start
    // work that must not delay the first frame.
    void firstPainted();
    // The count, the sound or auto-knock may show otherwise: for what mirrors
    // them outside the window (the tray).
    void stateChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void redraw();
    void build();

    const QString m_title;
    Navigator& m_navigator;
    MeritStore& m_store;
    PeriodicTimerFactory m_timers;
    PracticeRecord& m_record;
    Settings* m_settings;

    qint64 m_credit = 0;
    KnockInstruction m_knockControl = KnockInstruction::hold;
    KnockSounds* m_sounds;
    bool m_soundOn = true;
    std::unique_ptr<PeriodicTimer> m_autoKnockTimer;

    bool m_buildPending = false;
    bool m_painted = false;
    bool m_meritSpoken = false;
    int m_buildCount = 0;

    QLabel* m_meritLabel;
    StoreBanner* m_storeBanner;
    WoodblockView* m_woodblock;
    HomeButtons* m_buttons;
    HomeMenu* m_menu;
    Announcer* m_meritAnnouncer;
    ProgressLine* m_progress = nullptr;
    // Made at the first knock that shows one.
    FloatingMerits* m_floating = nullptr;
};

} // namespace klb
