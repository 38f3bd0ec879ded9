#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QSlider;
class QSpinBox;
class QVBoxLayout;

namespace klb {

class Navigator;
class Settings;

// The settings screen: sound, counting, display and desktop, each control
// bound to its key in Settings. A change is kept and applied at once, and a
// change made elsewhere shows here.
class SettingsPage final : public QWidget {
    Q_OBJECT

public:
    // The round sizes offered by name; any other is 自定义.
    static constexpr int presetRounds[] = {27, 54, 108};

    SettingsPage(Navigator& navigator, Settings& settings, QWidget* parent = nullptr);

    QSlider* knockVolume() const { return m_knockVolume; }
    QSlider* chantVolume() const { return m_chantVolume; }
    QComboBox* roundChoice() const { return m_roundChoice; }
    QSpinBox* customRound() const { return m_customRound; }
    QSpinBox* dailyGoal() const { return m_dailyGoal; }
    QLineEdit* shortcutEdit() const { return m_shortcut; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void addHeading(const QString& text);
    QCheckBox* addCheck(const QString& text, const QString& key);
    QSlider* addVolume(const QString& text, const QString& key);
    void addRoundSize();
    void addDailyGoal();
    void addShortcut();
    void roundChosen(int index);
    void shortcutEdited();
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
    QLineEdit* m_shortcut = nullptr;
    QList<std::pair<QCheckBox*, QString>> m_checks;
};

} // namespace klb
