#pragma once

#include <QWidget>

#include <tuple>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QLineEdit;
class QSlider;
class QSpinBox;
class QVBoxLayout;

namespace klb {

class KnockAnywhereStatus;
class Navigator;
class PracticeBook;
class Settings;
class ShortcutRow;
class SyncedCounts;

// The settings screen: sound, counting, display and desktop, each control
// bound to its key in Settings. A change is kept and applied at once, and a
// change made elsewhere shows here.
class SettingsPage final : public QWidget {
    Q_OBJECT

public:
    // The round sizes offered by name; any other is 自定义.
    static constexpr int presetRounds[] = {27, 54, 108};

    // status, where given, says what the desktop made of the knock from anywhere's combination; book,
    // where given, brings 功课; soundFiles, where given, goes under 声音 (SoundFilesSection); synced, where given,
    // 同步.
    SettingsPage(Navigator& navigator, Settings& settings, const KnockAnywhereStatus* status = nullptr,
                 PracticeBook* book = nullptr, QWidget* soundFiles = nullptr, SyncedCounts* synced = nullptr,
                 QWidget* parent = nullptr);

    QSlider* knockVolume() const { return m_knockVolume; }
    QSlider* chantVolume() const { return m_chantVolume; }
    QComboBox* roundChoice() const { return m_roundChoice; }
    QSpinBox* customRound() const { return m_customRound; }
    QSpinBox* dailyGoal() const { return m_dailyGoal; }
    QLineEdit* shortcutEdit() const;
    QPushButton* recordShortcut() const;
    QLabel* shortcutStatus() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    using Flag = bool (Settings::*)() const;
    using SetFlag = void (Settings::*)(const bool&);
    using Level = int (Settings::*)() const;
    using SetLevel = void (Settings::*)(const int&);

    void addHeading(const QString& text);
    // flag: what it shows; null where refresh() works that out itself.
    QCheckBox* addCheck(const QString& text, const QString& key, Flag flag, SetFlag setFlag);
    QSlider* addVolume(const QString& text, const QString& key, Level level, SetLevel setLevel);
    void addRoundSize();
    void addDailyGoal();
    void roundChosen(int index);
    void customRoundTaken(int size);
    void refresh();

    Navigator& m_navigator;
    Settings& m_settings;
    QWidget* m_body;
    QVBoxLayout* m_column;
    QSlider* m_knockVolume = nullptr;
    QSlider* m_chantVolume = nullptr;
    QComboBox* m_roundChoice = nullptr;
    QSpinBox* m_customRound = nullptr;
    QSpinBox* m_dailyGoal = nullptr;
    ShortcutRow* m_shortcut = nullptr;
    QCheckBox* m_closeToTray = nullptr;
    QList<std::pair<QCheckBox*, Flag>> m_checks;
    QList<std::tuple<QSlider*, QLabel*, Level>> m_volumes;
    // 自定义 chosen, its number not yet typed: the rounds stay as they are meanwhile.
    bool m_customChosen = false;
};

} // namespace klb
