#include "knockanimation.h"

#include "console.h"

#include <algorithm>

namespace klb {

// The two console lines of the bob, v at each drawing of the block and "触发了。。。。" when a run ends, are the
// app's intended output, kept exactly as they have always been printed (hence in Chinese, where the app's
// diagnostic lines are English): whoever reads the console, a person or a script, relies on them.

void KnockAnimation::sayDrawn() const
{
    Console::line(QString::number(m_value));
}

void KnockAnimation::apply(KnockInstruction instruction, qint64 nowMs)
{
    if (instruction == KnockInstruction::hold) {
        // Brings v up to this moment before it freezes. A run held halfway keeps m_started, so the
        // next start still finishes it.
        if (m_running)
            advance(nowMs);
        m_running = false;
        return;
    }
    if (m_started)
        finishRun(); // cut short
    m_value = 0.0;
    m_running = true;
    m_started = true;
    m_startMs = nowMs;
}

void KnockAnimation::advance(qint64 nowMs)
{
    if (!m_running)
        return;
    const qint64 elapsed = std::max<qint64>(0, nowMs - m_startMs);
    if (elapsed >= durationMs) {
        m_value = endValue;
        m_running = false;
        finishRun();
        return;
    }
    // 50 ms into the run v is -10 * 50 / 100 = -5.
    m_value = endValue * double(elapsed) / double(durationMs);
}

double KnockAnimation::drawnOffset() const
{
    // Exact comparison works because advance() assigns endValue itself at the end of a run.
    return (m_value == 0.0 || m_value == endValue) ? 0.0 : m_value;
}

void KnockAnimation::finishRun()
{
    m_started = false;
    Console::line(QStringLiteral("触发了。。。。"));
}

} // namespace klb
