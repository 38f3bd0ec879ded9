/*
 * Filters a widget's key events so that holding a press key calls the callback once. eventFilter()
 * hands the keys to keyDown() and keyUp(), which share the set of keys held and the time of each
 * key's last release.
 */
#include "presskeys.h"

#include <QKeyEvent>
#include <QWidget>

namespace klb {

PressKeys::PressKeys(QWidget* widget, std::function<void()> press)
    : QObject(widget)
    , m_press(std::move(press))
{
    widget->installEventFilter(this);
}

bool PressKeys::isPressKey(int key)
{
    return key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Select;
}

bool PressKeys::keyDown(const QKeyEvent& event)
{
    const int key = event.key();
    // A release and a press both stamped 5000 are one hold; a press at 5030 starts a new one.
    const auto released = m_releasedAt.constFind(key);
    // A zero time stamp is no time at all (synthesised events).
    const bool repeat = event.isAutoRepeat() || m_down.contains(key) ||
                        (released != m_releasedAt.cend() && event.timestamp() != 0 && *released == event.timestamp());
    m_down.insert(key);
    return !repeat;
}

void PressKeys::keyUp(const QKeyEvent& event)
{
    if (event.isAutoRepeat())
        return;
    m_down.remove(event.key());
    m_releasedAt.insert(event.key(), event.timestamp());
}

bool PressKeys::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        // The keypad's Enter carries KeypadModifier, so that flag is let through.
        if (!isPressKey(key->key()) || key->modifiers() & ~Qt::KeypadModifier)
            break;
        if (event->type() == QEvent::KeyRelease)
            keyUp(*key);
        else if (keyDown(*key) && m_press)
            m_press();
        // Repeats are consumed as well, or the widget would act on them itself.
        return true;
    }
    case QEvent::FocusOut:
        // A release that goes elsewhere must not leave its key down here.
        m_down.clear();
        m_releasedAt.clear();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace klb
