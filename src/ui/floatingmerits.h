#pragma once

#include "facecolours.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <deque>

namespace klb {

// "功德 +1" rising from the top of the woodblock and fading out, one for each
// knock, over the woodblock and never in the way of its clicks. It draws only
// while one is rising, on a timer of its own, so the bob never waits for it.
class FloatingMerits final : public QWidget {
    Q_OBJECT

public:
    static constexpr int riseMs = 600;
    static constexpr int risePx = 40;

    // Covers over, rising from the top edge of block (in over's coordinates).
    explicit FloatingMerits(QWidget* over);

    void add(const QRect& block);
    int rising() const { return int(m_starts.size()); }
    void setInk(QRgb ink) { m_ink = ink; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void tick();

    QElapsedTimer m_clock;
    QTimer m_frames;
    std::deque<qint64> m_starts;
    QRect m_block;
    QRgb m_ink = FaceColours::light().ink;
};

} // namespace klb
