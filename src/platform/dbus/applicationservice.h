#pragma once

#include <QDBusContext>
#include <QObject>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

namespace klb {

class AppActions;

// org.freedesktop.Application as the session bus sees it: the window to the
// front and the desktop entry's actions, knock with a practice's name or id as
// its optional parameter, and practice (a name or id) to switch. It takes no
// paths, command lines or URLs; what it does not know gets an error and
// changes nothing.
class ApplicationService final : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    static constexpr char interfaceName[] = "org.freedesktop.Application";

    explicit ApplicationService(AppActions& actions, QObject* parent = nullptr);

    // The names ActivateAction knows, as the desktop entry lists them (and quit).
    static QStringList actionNames();
    // The desktop's token for bringing the window forward from a call's platform data
    // ("activation-token", else "desktop-startup-id"); empty when none is there or it is no token.
    static QString activationToken(const QVariantMap& platformData);
    // Performs the action of that name (one of actionNames()); false when there is none.
    static bool perform(AppActions& actions, const QString& name, const QString& activationToken);
    // knock or practice with its parameter: "" when done, else why not (nothing changed then).
    static QString performOn(AppActions& actions, const QString& name, const QVariantList& parameter);

public slots:
    Q_SCRIPTABLE void Activate(const QVariantMap& platformData);
    Q_SCRIPTABLE void ActivateAction(const QString& name, const QVariantList& parameter,
                                     const QVariantMap& platformData);
    Q_SCRIPTABLE void Open(const QStringList& uris, const QVariantMap& platformData);

private:
    AppActions& m_actions;
};

} // namespace klb
