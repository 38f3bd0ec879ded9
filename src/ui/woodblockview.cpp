#include "woodblockview.h"

#include "focusring.h"
#include "presskeys.h"

#include <QElapsedTimer>
#include <QMouseEvent>
#include <QPainter>

namespace klb {

namespace {
qint64 monotonicMs()
{
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    return clock.elapsed();
}
} // namespace

WoodblockView::WoodblockView(QWidget* parent)
    : QWidget(parent)
    , m_image(QStringLiteral(":/assets/svg/woodblock.svg"))
    , m_clock(&monotonicMs)
{
    setObjectName(QStringLiteral("woodblock"));
    setAccessibleName(tr("叩灵板"));
    setAttribute(Qt::WA_TranslucentBackground);
    setFocusPolicy(Qt::StrongFocus);
    new PressKeys(this, [this] { knock(); });
    m_frameTimer.setTimerType(Qt::PreciseTimer);
    m_frameTimer.setInterval(frameMs);
    connect(&m_frameTimer, &QTimer::timeout, this, &WoodblockView::nextFrame);
}

void WoodblockView::apply(KnockInstruction instruction)
{
    m_animation.apply(instruction, m_clock());
    // The frame drawn at the knock shows the block at rest, where a bob starts: the first one that
    // moves it comes after a short step rather than a whole frame, so the bob answers the click at once.
    if (instruction == KnockInstruction::restart)
        m_frameTimer.setInterval(firstStepMs);
    runFrames();
    update();
}

// Frames tick only while the block can be seen, and the run ends on time even if no frame is
// drawn: a hidden window or a hidden copy of the block must not wake the app 60 times a second.
void WoodblockView::runFrames()
{
    if (m_animation.isRunning() && isVisible())
        m_frameTimer.start();
    else
        m_frameTimer.stop();
}

void WoodblockView::nextFrame()
{
    m_frameTimer.setInterval(frameMs);
    m_animation.advance(m_clock());
    runFrames();
    update();
}

void WoodblockView::showEvent(QShowEvent*)
{
    runFrames();
}

void WoodblockView::hideEvent(QHideEvent*)
{
    m_frameTimer.stop();
}

QRect WoodblockView::blockRect() const
{
    return {(width() - blockSize) / 2, (height() - blockSize) / 2, blockSize, blockSize};
}

void WoodblockView::paintEvent(QPaintEvent*)
{
    m_animation.advance(m_clock());
    runFrames();
    m_animation.sayDrawn();

    QPainter p(this);
    const QRect block = blockRect();
    m_image.paint(p, QRectF(QPointF(block.x(), block.y() + m_animation.drawnOffset()), QSizeF(block.size())));
    FocusRing::paintFor(*this, p, QRectF(block).adjusted(-8, -8, 8, 8), 12, palette().color(QPalette::WindowText));
}

bool WoodblockView::hits(QPoint at) const
{
    const QRect block = blockRect();
    // Where it rests, or where it is drawn in the middle of a bob: fast clicks land on either.
    return opaqueNear(at - block.topLeft()) ||
           opaqueNear(at - block.topLeft() - QPoint(0, qRound(m_animation.drawnOffset())));
}

bool WoodblockView::opaqueNear(QPoint inBlock) const
{
    if (m_hitMask.isNull())
        m_hitMask = SvgImage(m_image.path()).pixmap({blockSize, blockSize}, 1.0).toImage();
    // Above the soft shadow beneath the block.
    constexpr int opaque = 160;
    for (int dy = -hitMargin; dy <= hitMargin; ++dy) {
        for (int dx = -hitMargin; dx <= hitMargin; ++dx) {
            const QPoint p = inBlock + QPoint(dx, dy);
            if (dx * dx + dy * dy <= hitMargin * hitMargin && m_hitMask.valid(p) &&
                qAlpha(m_hitMask.pixel(p)) >= opaque)
                return true;
        }
    }
    return false;
}

void WoodblockView::mousePressEvent(QMouseEvent* event)
{
    pressed(event);
}

// The second press of a fast pair arrives as a double click: it is a knock too.
void WoodblockView::mouseDoubleClickEvent(QMouseEvent* event)
{
    pressed(event);
}

void WoodblockView::pressed(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !hits(event->position().toPoint())) {
        event->ignore();
        return;
    }
    event->accept();
    emit knocked();
}

} // namespace klb
