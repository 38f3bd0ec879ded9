#pragma once

#include "globalshortcut.h"

#include <QDBusConnection>
#include <QDBusObjectPath>
#include <QObject>
#include <QVariantMap>

namespace klb {

// The global shortcut through the desktop portal (org.freedesktop.portal.GlobalShortcuts), the one
// way Wayland offers: a session, the one shortcut `knock` bound in it with the user's combination as
// the preferred trigger (the desktop may ask the user, who may choose another), a knock on each
// Activated of it and none until its Deactivated. The portal answers later: bind() is true while it
// is asked, and a refusal, or a session the desktop ends, comes through onRefused.
class PortalGlobalShortcut final : public QObject, public GlobalShortcut {
    Q_OBJECT

public:
    static inline const QString shortcutId = QStringLiteral("knock");

    explicit PortalGlobalShortcut(QDBusConnection bus, QObject* parent = nullptr);
    ~PortalGlobalShortcut() override;
    PortalGlobalShortcut(const PortalGlobalShortcut&) = delete;
    PortalGlobalShortcut& operator=(const PortalGlobalShortcut&) = delete;

    // The combination as the portal writes a trigger ("CTRL+ALT+k"); empty when it has no such key.
    static QString triggerOf(const QKeySequence& combination);

    bool bind(const QKeySequence& combination, Activated activated) override;
    void unbind() override;
    QString problem() const override { return m_problem; }
    Refusal refusal() const override { return m_refusal; }
    void onRefused(const Refused& refused) override { m_refused = refused; }

private slots:
    void sessionCreated(uint response, const QVariantMap& results);
    void shortcutsBound(uint response, const QVariantMap& results);
    void sessionClosed();
    void activated(const QDBusObjectPath& session, const QString& id);
    void deactivated(const QDBusObjectPath& session, const QString& id);

private:
    // Calls method of the portal with a request of its own, whose Response goes to slot.
    void ask(const QString& method, QVariantList args, QVariantMap options, const char* slot);
    void stopWaiting();
    void refuse(const QString& why);
    bool follow(const QString& path, const QString& interface, const QString& signal, const char* slot);
    void unfollow(const QString& path, const QString& interface, const QString& signal, const char* slot);

    QDBusConnection m_bus;
    QString m_trigger;
    // The request whose Response is awaited, and the slot it goes to.
    QString m_request;
    const char* m_requestSlot = nullptr;
    QString m_session;
    int m_tokens = 0;
    // Bumped on every bind and unbind: a late answer to an older one is dropped.
    int m_generation = 0;
    bool m_held = false;
    Activated m_activated;
    Refused m_refused;
    QString m_problem;
    Refusal m_refusal = Refusal::none;
};

} // namespace klb
