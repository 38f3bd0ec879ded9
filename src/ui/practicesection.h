#pragma once

#include "practice.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace klb {

class DialogOverlay;
class Navigator;
class PracticeBook;

// 设置's 功课: the practices in their order, added, renamed, moved and deleted, and the chosen one's
// own round size and daily goal (与设置相同 until set). Names are asked for, and deletions confirmed,
// in the window's own dialogs; a refused name keeps its dialog open, saying why.
class PracticeSection final : public QWidget {
    Q_OBJECT

public:
    PracticeSection(Navigator& navigator, PracticeBook& book, QWidget* parent = nullptr);

    // What is wrong with a name, as its dialog says it.
    static QString reason(PracticeNameProblem problem);

    // The dialogs, for the chosen practice where they need one.
    void openAdd();
    void openRename();
    void openDelete();

    QListWidget* list() const { return m_list; }
    QPushButton* addButton() const { return m_add; }
    QPushButton* renameButton() const { return m_rename; }
    QPushButton* upButton() const { return m_up; }
    QPushButton* downButton() const { return m_down; }
    QPushButton* deleteButton() const { return m_delete; }
    QSpinBox* roundSize() const { return m_roundSize; }
    QSpinBox* dailyGoal() const { return m_dailyGoal; }
    // The practice chosen in the list.
    QString chosenId() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPushButton* button(const QString& text, const QString& name);
    QSpinBox* ownNumber(const QString& name, const QString& none, int most);
    // A dialog asking for a name; take() answers what is wrong with it, none closing the dialog.
    void openNameDialog(const QString& title, const QString& name,
                        std::function<PracticeNameProblem(const QString&)> take);
    void move(int delta);
    void refresh();

    Navigator& m_navigator;
    PracticeBook& m_book;
    QListWidget* m_list;
    QPushButton* m_add;
    QPushButton* m_rename;
    QPushButton* m_up;
    QPushButton* m_down;
    QPushButton* m_delete;
    QSpinBox* m_roundSize;
    QSpinBox* m_dailyGoal;
    QLabel* m_roundLabel;
    QLabel* m_goalLabel;
};

} // namespace klb
