/*
 * Turns two signals of the progress line into desktop notifications. Both go through tell(), which
 * asks the setting and the window anew at each event; nothing is queued, so an event that fails
 * either test is dropped for good.
 */
#include "hiddennotifier.h"

#include "desktopnotifier.h"
#include "messages.h"
#include "progressline.h"
#include "settings.h"

#include <QWidget>

namespace klb {

HiddenNotifier::HiddenNotifier(QWidget& window, ProgressLine& line, Settings& settings, DesktopNotifier& notifier,
                               QObject* parent)
    : QObject(parent)
    , m_window(window)
    , m_line(line)
    , m_settings(settings)
    , m_notifier(notifier)
{
    connect(&line, &ProgressLine::roundCompleted, this, [this] { tell(roundKey, Messages::text(Message::roundDone)); });
    connect(&line, &ProgressLine::goalReached, this, [this] { tell(goalKey, Messages::text(Message::goalMet)); });
}

bool HiddenNotifier::windowUnseen() const
{
    // Qt counts a minimised window as visible, so isVisible() alone would miss that case.
    return !m_window.isVisible() || m_window.isMinimized();
}

void HiddenNotifier::tell(const QString& key, const QString& summary)
{
    if (m_settings.notifyWhenHidden() && windowUnseen())
        m_notifier.show(key, summary, m_line.text());
}

} // namespace klb
