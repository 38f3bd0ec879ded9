#include "woodblockview.h"

#include "console.h"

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
    setAttribute(Qt::WA_TranslucentBackground);
    m_frameTimer.setTimerType(Qt::PreciseTimer);
    m_frameTimer.setInterval(16);
    connect(&m_frameTimer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

void WoodblockView::apply(KnockInstruction instruction)
{
    m_animation.apply(instruction, m_clock());
    if (m_animation.isRunning())
        m_frameTimer.start();
    else
        m_frameTimer.stop();
    update();
}

QRect WoodblockView::blockRect() const
{
    return {(width() - blockSize) / 2, (height() - blockSize) / 2, blockSize, blockSize};
}

void WoodblockView::paintEvent(QPaintEvent*)
{
    m_animation.advance(m_clock());
    if (!m_animation.isRunning())
        m_frameTimer.stop();
    Console::line(QString::number(m_animation.value()));

    QPainter p(this);
    const QRect block = blockRect();
    m_image.paint(p, QRectF(QPointF(block.x(), block.y() + m_animation.drawnOffset()), QSizeF(block.size())));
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
    if (event->button() != Qt::LeftButton || !blockRect().contains(event->position().toPoint())) {
        event->ignore();
        return;
    }
    event->accept();
    emit knocked();
}

} // namespace klb
