/*
 * Turns the appearance setting into the one dark flag of CurrentScheme, worked out anew at the
 * start, when the setting changes and when the desktop answers.
 */
#include "appearance.h"

#include "currentscheme.h"
#include "desktopcolorscheme.h"
#include "settings.h"

#include <QPointer>

namespace klb {

Appearance::Appearance(Settings& settings, CurrentScheme& current, DesktopColorScheme* desktop, QObject* parent)
    : QObject(parent)
    , m_settings(settings)
    , m_current(current)
    , m_desktop(desktop)
{
    connect(&settings, &Settings::appearanceChanged, this, &Appearance::apply);
    apply();
}

void Appearance::apply()
{
    const int choice = m_settings.appearance();
    if (choice == followDesktop && m_desktop && !m_watching) {
        // Set before watch(), so an answer given at once cannot start a second watch through
        // apply().
        m_watching = true;
        m_desktop->watch([self = QPointer<Appearance>(this)](bool dark) {
            if (!self)
                return;
            self->m_desktopDark = dark;
            self->apply();
        });
    }
    m_current.setDark(choice == dark || (choice == followDesktop && m_desktopDark));
}

} // namespace klb
