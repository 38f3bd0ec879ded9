#pragma once

#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace klb {

class Settings;
class SyncedCounts;

// 设置 → 同步: the folder a sync tool keeps on every computer (chosen, or cleared to turn sync off), the
// computers seen in it with their last change, and what could not be read there.
class SyncSection final : public QWidget {
    Q_OBJECT

public:
    // Asks for a folder and hands it on; nothing when none is chosen. A dialog in the app; tests answer.
    using Chooser = std::function<void(QWidget* parent, std::function<void(const QString&)> chosen)>;

    SyncSection(Settings& settings, SyncedCounts& counts, Chooser chooser = {}, QWidget* parent = nullptr);

    QLineEdit* folderField() const { return m_folder; }
    QPushButton* chooseButton() const { return m_choose; }
    QPushButton* clearButton() const { return m_clear; }
    QLabel* computersLabel() const { return m_computers; }
    QLabel* problemLabel() const { return m_problem; }

    static Chooser dialogChooser();

private:
    void refresh();

    Settings& m_settings;
    SyncedCounts& m_counts;
    Chooser m_chooser;
    QLineEdit* m_folder;
    QPushButton* m_choose;
    QPushButton* m_clear;
    QLabel* m_computers;
    QLabel* m_problem;
};

} // namespace klb
