#pragma once

#include <QObject>
#include <QPoint>
#include <QString>

#include <functional>
#include <vector>

class QWidget;

namespace klb {

class PracticeBook;

// The knock screen's context menu: by the right button, the Menu key, or
// Shift+F10 for keyboards that have no Menu key.
class HomeMenu final : public QObject {
    Q_OBJECT

public:
    // What its entries do; an empty one leaves its entry out.
    struct Actions {
        std::function<void()> stats;
        std::function<void()> settings;
        std::function<void()> about;
        std::function<void()> miniWindow;
        std::function<void()> quit;
        // Gives the menu the colours of the scheme in use, as it opens.
        std::function<void(QWidget& menu)> dress = {};
    };

    // With two or more practices in book, the menu offers 功课 ▸ to switch.
    HomeMenu(QWidget& screen, Actions actions, PracticeBook* book = nullptr);

    // An entry ahead of 退出, offered while shown() says so.
    struct Entry {
        QString text;
        std::function<void()> run;
        std::function<bool()> shown;
    };

    void setMiniWindow(std::function<void()> open) { m_actions.miniWindow = std::move(open); }
    void addEntry(Entry entry) { m_entries.push_back(std::move(entry)); }
    // An entry at the top while offered() says so.
    void setTakeBack(std::function<void()> run, std::function<bool()> offered)
    {
        m_takeBack = std::move(run);
        m_takeBackOffered = std::move(offered);
    }
    // At pos, in global coordinates.
    void open(const QPoint& globalPos);
    // Under the focus, as the keyboard opens it.
    void openAtFocus();

private:
    QWidget& m_screen;
    Actions m_actions;
    PracticeBook* m_book;
    std::vector<Entry> m_entries;
    std::function<void()> m_takeBack;
    std::function<bool()> m_takeBackOffered;
};

} // namespace klb
