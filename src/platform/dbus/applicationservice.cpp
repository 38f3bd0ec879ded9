#include "applicationservice.h"

#include "appactions.h"

#include <QDBusError>

namespace klb {

ApplicationService::ApplicationService(AppActions& actions, QObject* parent)
    : QObject(parent)
    , m_actions(actions)
{
}

QStringList ApplicationService::actionNames()
{
    return {QStringLiteral("knock"), QStringLiteral("auto-knock"), QStringLiteral("stats"), QStringLiteral("quit")};
}

void ApplicationService::Activate(const QVariantMap&)
{
    m_actions.activate();
}

void ApplicationService::ActivateAction(const QString& name, const QVariantList& parameter, const QVariantMap&)
{
    // None of the actions takes a parameter.
    if (!parameter.isEmpty()) {
        sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("action %1 takes no parameter").arg(name));
        return;
    }
    if (name == QLatin1String("knock"))
        m_actions.knock();
    else if (name == QLatin1String("auto-knock"))
        m_actions.toggleAutoKnock();
    else if (name == QLatin1String("stats"))
        m_actions.openStats();
    else if (name == QLatin1String("quit"))
        m_actions.quit();
    else
        sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("no action named %1").arg(name.left(64)));
}

void ApplicationService::Open(const QStringList&, const QVariantMap&)
{
    sendErrorReply(QDBusError::NotSupported, QStringLiteral("koulingban opens no files"));
}

} // namespace klb
