#pragma once

#include <QHash>
#include <QObject>
#include <QSet>

#include <functional>

class QKeyEvent;

namespace klb {

// Space, Return and Enter press the widget it watches, once per hold. A held
// key may arrive as repeated presses, or as release and press pairs with or
// without the auto-repeat flag (X servers differ): a press counts only when
// its key is not already down, and a release followed by a press at the same
// moment is a repeat.
class PressKeys final : public QObject {
    Q_OBJECT

public:
    PressKeys(QWidget* widget, std::function<void()> press);

    static bool isPressKey(int key);

    // The hold logic alone: true when this press starts a new hold.
    bool keyDown(const QKeyEvent& event);
    void keyUp(const QKeyEvent& event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::function<void()> m_press;
    QSet<int> m_down;
    QHash<int, quint64> m_releasedAt;
};

} // namespace klb
