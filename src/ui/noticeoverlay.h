#pragma once

#include "colorscheme.h"

#include <QTimer>
#include <QWidget>

#include <memory>

class QTextLayout;

namespace klb {

// A short message along the bottom edge that goes away by itself, wrapped to
// fit inside the window. A new one replaces the one showing. It never takes
// clicks from what is below.
class NoticeOverlay final : public QWidget {
    Q_OBJECT

public:
    static constexpr int displayMs = 4000;

    explicit NoticeOverlay(const ColorScheme& scheme, QWidget* parent = nullptr);
    ~NoticeOverlay() override;

    void showText(const QString& text);
    QString text() const { return m_text; }
    // Positions the notice inside the given area of its parent.
    void place(const QRect& area);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::unique_ptr<QTextLayout> layOut(int width) const;

    ColorScheme m_scheme;
    // The text's lines, as place() fitted them.
    std::unique_ptr<QTextLayout> m_lines;
    QString m_text;
    QTimer m_hideTimer;
};

} // namespace klb
