/*
 * Animates one rising text per add() call. Each is just a start time in m_starts; paintEvent
 * derives height and opacity from its age, while tick drops the finished ones and stops the timer
 * after the last.
 */
#include "floatingmerits.h"

#include "fonts.h"

#include <QPainter>

namespace klb {

FloatingMerits::FloatingMerits(QWidget* over)
    : QWidget(over)
{
    setObjectName(QStringLiteral("floatingMerits"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    setFont(Fonts::ui(16, QFont::Bold));
    m_clock.start();
    m_frames.setInterval(16);
    m_frames.setTimerType(Qt::PreciseTimer);
    connect(&m_frames, &QTimer::timeout, this, &FloatingMerits::tick);
}

void FloatingMerits::add(const QRect& block)
{
    // Shared by all texts on their way, so a new block moves the older ones too.
    m_block = block;
    setGeometry(parentWidget()->rect());
    m_starts.push_back(m_clock.elapsed());
    show();
    raise();
    if (!m_frames.isActive())
        m_frames.start();
    update();
}

void FloatingMerits::tick()
{
    const qint64 now = m_clock.elapsed();
    // Start times are appended in order, so the oldest is in front and the loop can stop at the
    // first unfinished one.
    while (!m_starts.empty() && now - m_starts.front() >= riseMs)
        m_starts.pop_front();
    if (m_starts.empty()) {
        m_frames.stop();
        hide();
    }
    update();
}

void FloatingMerits::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setFont(font());
    const qint64 now = m_clock.elapsed();
    const QString plusOne = tr("功德 +1");
    const int width = fontMetrics().horizontalAdvance(plusOne);
    const int x = m_block.center().x() - width / 2;
    QColor ink(m_ink);
    for (const qint64 start : m_starts) {
        // After 150 of 600 ms, t is 0.25: 10 px up at 75% opacity. The clamp covers a repaint that
        // comes before tick has removed a finished text.
        const double t = std::clamp(double(now - start) / riseMs, 0.0, 1.0);
        ink.setAlphaF(float(1.0 - t));
        p.setPen(ink);
        p.drawText(QPointF(x, m_block.top() - t * risePx), plusOne);
    }
}

} // namespace klb
