#pragma once

#include <QObject>

namespace klb {

class CurrentScheme;
class DesktopColorScheme;
class Settings;

// 外观 applied live: light, dark, or the desktop's choice, which is asked for only once 跟随系统 is
// first chosen (light until it answers, and where there is no desktop to ask).
class Appearance final : public QObject {
    Q_OBJECT

public:
    enum Choice { light = 0, dark = 1, followDesktop = 2 };

    Appearance(Settings& settings, CurrentScheme& current, DesktopColorScheme* desktop, QObject* parent = nullptr);

private:
    void apply();

    Settings& m_settings;
    CurrentScheme& m_current;
    DesktopColorScheme* m_desktop;
    bool m_watching = false;
    bool m_desktopDark = false;
};

} // namespace klb
