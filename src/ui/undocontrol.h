#pragma once

#include <QObject>

namespace klb {

class KnockUndo;
class MyHomePage;
class Navigator;

// The window's way to KnockUndo: Ctrl+Z anywhere in it, the notice with 撤销 after a reset, the knock
// screen's 撤销上一次叩击; each undo said by a notice, which the screen reader hears.
class UndoControl final : public QObject {
    Q_OBJECT

public:
    UndoControl(Navigator& window, KnockUndo& undo, MyHomePage* home);

private:
    void offerReset();
    void withdraw();
    void undo();
    void undone(int kind);

    Navigator& m_window;
    KnockUndo& m_undo;
};

} // namespace klb
