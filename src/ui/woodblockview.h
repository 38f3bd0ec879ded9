#pragma once

#include "knockanimation.h"
#include "svgimage.h"

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace klb {

// The woodblock in the middle of the knock screen. Pressing the drawn block
// knocks (a click on its transparent corners does not), and so do Space and
// Return while it has the focus; it repaints frame by frame only while it bobs.
class WoodblockView final : public QWidget {
    Q_OBJECT

public:
    using Clock = std::function<qint64()>;
    static constexpr int blockSize = 100;
    // Frames of a bob. The first after a knock comes sooner: at 6 ms v is past -0.5, so the block,
    // drawn on whole pixels, already stands a pixel higher.
    static constexpr int frameMs = 16;
    static constexpr int firstStepMs = 6;
    // How far beside the drawn block a press still knocks.
    static constexpr int hitMargin = 3;

    explicit WoodblockView(QWidget* parent = nullptr);

    void setClock(Clock clock) { m_clock = std::move(clock); }
    void apply(KnockInstruction instruction);

    const KnockAnimation& animation() const { return m_animation; }
    // Where the block stands when at rest, in this widget.
    QRect blockRect() const;
    bool isAnimating() const { return m_animation.isRunning(); }
    // Whether frames are being asked for.
    bool isTicking() const { return m_frameTimer.isActive(); }
    // The wait before the next frame is asked for.
    int frameStepMs() const { return m_frameTimer.interval(); }
    // Whether a press there, in this widget, lands on the drawn block.
    bool hits(QPoint at) const;
    // A knock from the keyboard or assistive technology.
    void knock() { emit knocked(); }

signals:
    void knocked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void runFrames();
    void nextFrame();
    void pressed(QMouseEvent* event);
    bool opaqueNear(QPoint inBlock) const;

    SvgImage m_image;
    KnockAnimation m_animation;
    QTimer m_frameTimer;
    Clock m_clock;
    mutable QImage m_hitMask;
};

} // namespace klb
