#pragma once

#include "knockinstruction.h"

#include <QtGlobal>

namespace klb {

// The woodblock's bob: v runs linearly from 0 to -10 in 100 ms. Times are in
// milliseconds on any monotonic clock.
class KnockAnimation final {
public:
    static constexpr double endValue = -10.0;
    static constexpr qint64 durationMs = 100;

    // Applied at every build of the screen.
    void apply(KnockInstruction instruction, qint64 nowMs);
    // Moves v on to the given time; call once per frame before drawing.
    void advance(qint64 nowMs);

    double value() const { return m_value; }
    bool isRunning() const { return m_running; }
    // Vertical offset to draw the block at: at rest at either end of a run.
    double drawnOffset() const;
    // The console line of each drawing of the block: v.
    void sayDrawn() const;

private:
    void finishRun();

    double m_value = 0.0;
    bool m_running = false;
    bool m_started = false; // a run began and has not yet completed
    qint64 m_startMs = 0;
};

} // namespace klb
