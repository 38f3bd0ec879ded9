#pragma once

#include <QLineEdit>

class QKeyEvent;

namespace klb {

// A key combination as text ("Ctrl+Alt+K"), typed, or recorded as desktop shortcut editors do:
// after record() the next combination pressed with a modifier becomes the text. Escape, or the
// focus leaving, ends a recording and keeps the text as it was; Tab still moves on, so the keyboard
// is never trapped. While it records, the application's own shortcuts do not fire.
class ShortcutEdit final : public QLineEdit {
    Q_OBJECT

public:
    explicit ShortcutEdit(QWidget* parent = nullptr);

    bool recording() const { return m_recording; }
    void record();

    // The combination of a press, in the text form; empty for a lone modifier, a key without a
    // modifier (Shift alone is none) or Escape.
    static QString combinationOf(const QKeyEvent& press);

signals:
    // A combination was recorded into the text.
    void recorded();
    void recordingChanged(bool recording);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void stop(bool keep);

    bool m_recording = false;
    QString m_before;
    QString m_placeholder;
};

} // namespace klb
