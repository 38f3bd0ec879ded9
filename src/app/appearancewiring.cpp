/*
 * Passes the colours in use on to the small woodblock and the window's icon: follow() connects
 * them to later changes, and the icon joins in only once applyIcon() has run.
 */
#include "appearancewiring.h"

#include "miniwoodblock.h"
#include "myapp.h"
#include "navigator.h"

#include <QDBusConnection>

namespace klb {

AppearanceWiring::AppearanceWiring(Settings& settings)
    : m_scheme(MyApp::seedColour)
    , m_desktop(QDBusConnection::sessionBus())
    , m_appearance(settings, m_scheme, &m_desktop)
{
}

void AppearanceWiring::follow(Navigator& window, MiniWoodblock& mini)
{
    window.applyFace(&mini, [&mini, &window](const FaceColours& face) {
        mini.setFace(face);
        // A light window gives the menu a null scheme, as applyIcon() does for the icon.
        mini.setMenuScheme(window.isDark() ? &window.scheme() : nullptr);
    });
    QObject::connect(&m_scheme, &CurrentScheme::changed, &window, [this, &window] {
        // Until the first frame has set it, the icon is left to do that.
        if (m_iconShown)
            applyIcon(window);
    });
}

void AppearanceWiring::applyIcon(Navigator& window)
{
    m_iconShown = true;
    window.setWindowIcon(MyApp::icon(m_scheme.isDark() ? &m_scheme.scheme() : nullptr));
}

} // namespace klb
