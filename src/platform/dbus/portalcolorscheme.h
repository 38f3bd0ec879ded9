#pragma once

#include "desktopcolorscheme.h"

#include <QDBusConnection>
#include <QObject>

class QDBusVariant;

namespace klb {

// The desktop's colour scheme from the settings portal (org.freedesktop.portal.Settings,
// org.freedesktop.appearance color-scheme: 1 is dark), read once and then followed through its
// SettingChanged signal.
class PortalColorScheme final : public QObject, public DesktopColorScheme {
    Q_OBJECT

public:
    explicit PortalColorScheme(QDBusConnection bus, QObject* parent = nullptr);

    void watch(Changed changed) override;

    // color-scheme's value as a Read answers it (a variant in a variant) or as the signal carries it.
    static bool meansDark(const QVariant& value);

private slots:
    void settingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    QDBusConnection m_bus;
    Changed m_changed;
    bool m_watching = false;
};

} // namespace klb
