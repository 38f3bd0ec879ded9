/*
 * Speaks lines through accessibility events sent for an empty, zero-size widget, whose text()
 * holds the current line. say() speaks at once, while post() limits the rate and ends in say()
 * too, directly or through the m_later timer. Both rely on m_last, which measures the time since
 * the last spoken line.
 */
#include "announcer.h"

#include <QAccessible>

namespace klb {

Announcer::Announcer(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("announcer"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    resize(0, 0);
    m_later.setSingleShot(true);
    connect(&m_later, &QTimer::timeout, this, [this] { say(m_pending); });
}

void Announcer::say(const QString& text)
{
    // A line spoken directly drops the one still waiting.
    m_later.stop();
    m_last.start();
    m_text = text;
    announce(this);
}

void Announcer::post(const QString& text)
{
    if (!m_last.isValid() || m_last.elapsed() >= intervalMs) {
        say(text);
        return;
    }
    m_pending = text;
    // A running timer is not restarted, so steady posts cannot delay the line. A post 300 ms after
    // the last line starts a wait of 700 ms; another at 600 ms just replaces m_pending.
    if (!m_later.isActive())
        m_later.start(int(intervalMs - m_last.elapsed()));
}

void Announcer::announce(QWidget* widget)
{
    // Screen readers speak a notification as it shows.
    QAccessibleEvent name(widget, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&name);
    QAccessibleEvent shown(widget, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
}

} // namespace klb
