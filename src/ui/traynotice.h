#pragma once

#include <QObject>

namespace klb {

class DesktopNotifier;
class Settings;
class TrayIcon;

// The first close that hides the window in the tray says "叩灵板仍在托盘中运行", once ever (kept in the
// settings): by a desktop notification, or by the tray's own message where no server shows one.
class TrayNotice final : public QObject {
    Q_OBJECT

public:
    static inline const QString key = QStringLiteral("tray");

    TrayNotice(TrayIcon& tray, Settings& settings, DesktopNotifier& notifier, QObject* parent = nullptr);

private:
    void closedToTray();

    TrayIcon& m_tray;
    Settings& m_settings;
    DesktopNotifier& m_notifier;
};

} // namespace klb
