#pragma once

#include "appearance.h"
#include "currentscheme.h"
#include "portalcolorscheme.h"

namespace klb {

class MiniWoodblock;
class Navigator;
class Settings;

// 外观 from the settings and the desktop's portal to the current scheme, and from it to what lives
// outside the window's screens: 小木板, the window's icon and with it the tray's.
class AppearanceWiring final {
public:
    explicit AppearanceWiring(Settings& settings);

    CurrentScheme* scheme() { return &m_scheme; }
    void follow(Navigator& window, MiniWoodblock& mini);
    // The window's icon in the scheme in use; the tray icon takes it from the window.
    void applyIcon(Navigator& window);

private:
    CurrentScheme m_scheme;
    PortalColorScheme m_desktop;
    Appearance m_appearance;
    bool m_iconShown = false;
};

} // namespace klb
