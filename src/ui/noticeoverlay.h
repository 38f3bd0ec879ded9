#pragma once

#include "colorscheme.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

class QAbstractButton;
class QTextLayout;

namespace klb {

// A short message along the bottom edge that goes away by itself, wrapped to
// fit inside the window. A new one replaces the one showing. It never takes
// clicks from what is below, nor covers the button just pressed or focused
// (it moves above it, or below).
class NoticeOverlay final : public QWidget {
    Q_OBJECT

public:
    static constexpr int displayMs = 4000;

    explicit NoticeOverlay(const ColorScheme& scheme, QWidget* parent = nullptr);
    ~NoticeOverlay() override;

    void showText(const QString& text);
    void setScheme(const ColorScheme& scheme);
    // With a button after the text (reached by Tab) that runs run and closes the notice; shown for ms.
    void showText(const QString& text, const QString& action, std::function<void()> run, int ms);
    QString text() const { return m_text; }
    // The text and, where there is one, its action: what the screen reader hears.
    QString spokenText() const;
    // Null, or hidden, while the notice has no action.
    QAbstractButton* actionButton() const { return m_action; }
    // Positions the notice inside the given area of its parent.
    void place(const QRect& area);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<QTextLayout> layOut(int width) const;
    bool actionShown() const;

    ColorScheme m_scheme;
    // The text's lines, as place() fitted them.
    std::unique_ptr<QTextLayout> m_lines;
    QString m_text;
    QTimer m_hideTimer;
    // The last control a click went to in the window: a button without keyboard focus too.
    QPointer<QAbstractButton> m_pressed;
    QAbstractButton* m_action = nullptr;
    std::function<void()> m_run;
};

} // namespace klb
