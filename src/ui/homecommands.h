#pragma once

#include <QObject>
#include <QPoint>

#include <functional>

class QLabel;
class QWidget;

namespace klb {

class HomeMenu;
class Navigator;
class PracticeBook;
class ProgressLine;
class Settings;
class Sitting;

// Where the knock screen leads besides a knock: 功德记录 (Ctrl+H, a click on the merit line), 设置
// (Ctrl+,, where there are settings), 关于, 重置's question, and the context menu with its entries.
class HomeCommands final : public QObject {
    Q_OBJECT

public:
    // reset is what 确定 does; without settings nothing leads to 设置.
    HomeCommands(QWidget& screen, Navigator& navigator, PracticeBook& book, Settings* settings,
                 std::function<void()> reset);

    HomeMenu& menu() const { return *m_menu; }
    void openResetDialog();
    // The reset's question, where it is open, answered.
    void closeResetDialog();
    void openAbout();
    void openStats();
    void openSettings();
    // A left click on line opens 功德记录.
    void leadToStats(QLabel& line);
    // 结束本次 (end) and 重新开始本轮 in the menu, offered only where a sitting or rounds show.
    void addSittingEntries(Sitting& sitting, std::function<void()> end, ProgressLine& progress);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& m_screen;
    Navigator& m_navigator;
    PracticeBook& m_book;
    Settings* m_settings;
    std::function<void()> m_reset;
    HomeMenu* m_menu;
    QLabel* m_line = nullptr;
};

} // namespace klb
