/*
 * Adds a recording mode to a line edit. record() puts the text and placeholder aside and clears
 * the field, event() claims key presses before the application's shortcuts get them,
 * keyPressEvent() turns them into text, and stop() ends the mode. recorded() is emitted after
 * recordingChanged(false), so its listeners find recording() false and the new text in place.
 */
#include "shortcutedit.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QKeySequence>

namespace klb {

ShortcutEdit::ShortcutEdit(QWidget* parent)
    : QLineEdit(parent)
{
}

QString ShortcutEdit::combinationOf(const QKeyEvent& press)
{
    const int key = press.key();
    switch (key) {
    case Qt::Key_Control:
    case Qt::Key_Shift:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
    case Qt::Key_Escape:
    case Qt::Key_unknown:
        return {};
    default:
        break;
    }
    const Qt::KeyboardModifiers modifiers =
        press.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier | Qt::MetaModifier);
    // Shift is masked out for this test only: Shift+K gives an empty result, while Ctrl+Shift+K
    // keeps its Shift in the text.
    if ((modifiers & ~Qt::ShiftModifier) == 0)
        return {};
    // Shift+Tab arrives as Backtab.
    const int named = key == Qt::Key_Backtab ? int(Qt::Key_Tab) : key;
    return QKeySequence(QKeyCombination(modifiers, Qt::Key(named))).toString(QKeySequence::PortableText);
}

void ShortcutEdit::record()
{
    if (m_recording)
        return;
    m_recording = true;
    m_before = text();
    m_placeholder = placeholderText();
    clear();
    setPlaceholderText(tr("请按下组合键，Esc 取消"));
    setFocus(Qt::OtherFocusReason);
    QAccessibleEvent changed(this, QAccessible::DescriptionChanged);
    setAccessibleDescription(tr("正在录制组合键：请按下组合键，Esc 取消"));
    QAccessible::updateAccessibility(&changed);
    emit recordingChanged(true);
}

void ShortcutEdit::stop(bool keep)
{
    // focusOutEvent() calls this at every loss of focus; without a recording, m_before is out of
    // date and must not replace the text.
    if (!m_recording)
        return;
    m_recording = false;
    setPlaceholderText(m_placeholder);
    if (!keep)
        setText(m_before);
    setAccessibleDescription(QString());
    emit recordingChanged(false);
}

bool ShortcutEdit::event(QEvent* event)
{
    // While recording, a combination the app binds (Ctrl+Q, Alt+Left) comes here as a plain press.
    if (m_recording && event->type() == QEvent::ShortcutOverride) {
        const auto* press = static_cast<QKeyEvent*>(event);
        // Tab is left to the base class so that it can still move the focus.
        if (press->key() != Qt::Key_Tab && press->key() != Qt::Key_Backtab) {
            event->accept();
            return true;
        }
    }
    return QLineEdit::event(event);
}

void ShortcutEdit::keyPressEvent(QKeyEvent* event)
{
    if (!m_recording) {
        QLineEdit::keyPressEvent(event);
        return;
    }
    event->accept();
    if (event->key() == Qt::Key_Escape) {
        stop(false);
        return;
    }
    const QString combination = combinationOf(*event);
    // The recording goes on: for Ctrl+K the press of Ctrl arrives first and gives an empty
    // combination.
    if (combination.isEmpty())
        return;
    setText(combination);
    stop(true);
    emit recorded();
}

void ShortcutEdit::focusOutEvent(QFocusEvent* event)
{
    // Before the base class, whose handling may emit editingFinished: by then the old text is back
    // and recording() is false.
    stop(false);
    QLineEdit::focusOutEvent(event);
}

} // namespace klb
