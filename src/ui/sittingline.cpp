/*
 * Keeps a label in step with the running sitting: its signals and a one-second timer both rewrite
 * the text from the sitting's own count and length, so nothing is counted here. refresh() decides
 * whether the line shows and starts the timer; hiding drops the timer, and showing again goes back
 * through refresh().
 */
#include "sittingline.h"

#include "meritline.h"
#include "settings.h"
#include "sitting.h"

namespace klb {

SittingLine::SittingLine(Sitting& sitting, Settings& settings, PeriodicTimerFactory timers, QWidget* parent)
    : QLabel(parent)
    , m_sitting(sitting)
    , m_settings(settings)
    , m_timers(std::move(timers))
{
    setObjectName(QStringLiteral("sittingLine"));
    styleAsMeritLine(*this);
    connect(&m_settings, &Settings::showSittingChanged, this, &SittingLine::refresh);
    connect(&m_sitting, &Sitting::started, this, &SittingLine::refresh);
    connect(&m_sitting, &Sitting::counted, this, &SittingLine::refresh);
    connect(&m_sitting, &Sitting::takenBack, this, &SittingLine::refresh);
    connect(&m_sitting, &Sitting::ended, this, &SittingLine::refresh);
}

SittingLine::~SittingLine() = default;

QString SittingLine::minutesSeconds(std::chrono::seconds length)
{
    const qint64 seconds = length.count();
    // Minutes are not folded into hours: 65 s reads 01:05, and 3725 s reads 62:05.
    return QStringLiteral("%1:%2")
        .arg(seconds / 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString SittingLine::line(qint64 knocks, std::chrono::seconds length)
{
    return tr("本次 %1 次 · %2").arg(knocks).arg(minutesSeconds(length));
}

void SittingLine::refresh()
{
    const bool shown = m_settings.showSitting() && m_sitting.running();
    setVisible(shown);
    if (!shown) {
        m_tick.reset();
        return;
    }
    setText(line(m_sitting.count(), m_sitting.length()));
    // isVisible() stays false while a parent is hidden, so no timer starts then; showEvent() comes
    // back here for it.
    if (!m_tick && m_timers && isVisible())
        m_tick = m_timers(std::chrono::seconds(1), [this] { setText(line(m_sitting.count(), m_sitting.length())); });
}

void SittingLine::showEvent(QShowEvent* event)
{
    QLabel::showEvent(event);
    refresh();
}

void SittingLine::hideEvent(QHideEvent* event)
{
    QLabel::hideEvent(event);
    m_tick.reset();
}

} // namespace klb
