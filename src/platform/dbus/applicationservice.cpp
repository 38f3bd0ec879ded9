/*
 * Turns calls from the session bus into calls on AppActions. The slots check the shape of a call
 * and send the error replies; the static functions do the work and only report the outcome, so
 * they need no D-Bus call around them. ActivateAction sends practice, and knock with a parameter,
 * to performOn, and everything else to perform, which also gets the token that activationToken has
 * checked.
 */
#include "applicationservice.h"

#include "appactions.h"

#include <QDBusError>
#include <QDBusVariant>

#include <algorithm>

namespace klb {

ApplicationService::ApplicationService(AppActions& actions, QObject* parent)
    : QObject(parent)
    , m_actions(actions)
{
}

// These are the names that perform accepts, so a change to its chain belongs here too. practice is
// absent because it cannot go without a parameter and is handled by performOn.
QStringList ApplicationService::actionNames()
{
    return {QStringLiteral("knock"), QStringLiteral("auto-knock"), QStringLiteral("end-sitting"),
            QStringLiteral("stats"), QStringLiteral("quit")};
}

QString ApplicationService::activationToken(const QVariantMap& platformData)
{
    // The first plausible token wins: a malformed "activation-token" does not end the search, and
    // "desktop-startup-id" is still tried.
    for (const char* key : {"activation-token", "desktop-startup-id"}) {
        const QVariant value = platformData.value(QLatin1String(key));
        // toString would also turn a number into text, so the type is checked first.
        if (value.typeId() != QMetaType::QString)
            continue;
        QString token = value.toString();
        // From any caller on the bus, and headed for the environment and the compositor: printable
        // ASCII without spaces, and no longer than any desktop makes one.
        const bool plausible =
            !token.isEmpty() && token.size() <= 256 &&
            std::all_of(token.cbegin(), token.cend(), [](QChar c) { return c > u' ' && c < u'\x7f'; });
        if (plausible)
            return token;
    }
    return {};
}

void ApplicationService::Activate(const QVariantMap& platformData)
{
    m_actions.activate(activationToken(platformData));
}

void ApplicationService::ActivateAction(const QString& name, const QVariantList& parameter,
                                        const QVariantMap& platformData)
{
    const bool knock = name == QLatin1String("knock");
    const bool practice = name == QLatin1String("practice");
    // knock takes a practice's name or id, or none; practice takes one; the others none.
    if (practice || (knock && !parameter.isEmpty())) {
        // practice comes here even without a parameter, so that performOn can answer with what it
        // expects. A bare knock goes on to perform.
        if (const QString error = performOn(m_actions, name, parameter); !error.isEmpty())
            sendErrorReply(QDBusError::InvalidArgs, error);
        return;
    }
    if (!parameter.isEmpty()) {
        sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("action %1 takes no parameter").arg(name.left(64)));
        return;
    }
    if (!perform(m_actions, name, activationToken(platformData)))
        sendErrorReply(QDBusError::InvalidArgs, QStringLiteral("no action named %1").arg(name.left(64)));
}

QString ApplicationService::performOn(AppActions& actions, const QString& name, const QVariantList& parameter)
{
    // For an empty list value(0) gives an invalid QVariant instead of reading out of bounds, so
    // the size can be checked afterwards.
    QVariant value = parameter.value(0);
    // Elements of a D-Bus list of variants can arrive wrapped in QDBusVariant. One layer is taken
    // off; a plain string passes as it is.
    if (value.canConvert<QDBusVariant>() && value.typeId() == qMetaTypeId<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    if (parameter.size() != 1 || value.typeId() != QMetaType::QString)
        return QStringLiteral("action %1 takes one string: a practice's name or id").arg(name);
    const QString practice = value.toString();
    // Any name but knock switches the practice, so callers must pass only knock or practice.
    const bool done =
        name == QLatin1String("knock") ? actions.knockPractice(practice) : actions.switchPractice(practice);
    // The name as it came, cut short: it is whatever a caller sent.
    return done ? QString() : QStringLiteral("no practice named %1").arg(practice.left(64));
}

// Only stats uses the token; for the other actions it is ignored. An unknown name returns false
// before anything is called.
bool ApplicationService::perform(AppActions& actions, const QString& name, const QString& activationToken)
{
    if (name == QLatin1String("knock"))
        actions.knock();
    else if (name == QLatin1String("auto-knock"))
        actions.toggleAutoKnock();
    else if (name == QLatin1String("end-sitting"))
        actions.endSitting();
    else if (name == QLatin1String("stats")) {
        // The one action that brings the window forward.
        actions.activate(activationToken);
        actions.openStats();
    } else if (name == QLatin1String("quit"))
        actions.quit();
    else
        return false;
    return true;
}

void ApplicationService::Open(const QStringList&, const QVariantMap&)
{
    sendErrorReply(QDBusError::NotSupported, QStringLiteral("koulingban opens no files"));
}

} // namespace klb
