/*
 * Binds a single key combination over D-Bus in two asynchronous requests. bind() asks for a
 * session, sessionCreated() follows its signals and asks for the shortcut in it, and
 * shortcutsBound() takes the verdict; after that activated() and deactivated() run the knocks. One
 * request at a time is awaited, in m_request. Failures that come after bind() has returned true
 * meet in refuse(), which tears everything down through unbind() before it reports.
 */
#include "portalglobalshortcut.h"

#include <QCoreApplication>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

#include <utility>

namespace klb {

namespace {

constexpr QLatin1StringView portalService("org.freedesktop.portal.Desktop");
constexpr QLatin1StringView portalPath("/org/freedesktop/portal/desktop");
constexpr QLatin1StringView shortcutsInterface("org.freedesktop.portal.GlobalShortcuts");
constexpr QLatin1StringView requestInterface("org.freedesktop.portal.Request");
constexpr QLatin1StringView sessionInterface("org.freedesktop.portal.Session");

// a(sa{sv}): each shortcut's id and its properties.
using Shortcuts = QList<std::pair<QString, QVariantMap>>;

// The errors of a bus where nothing offers the interface.
bool meansNoPortal(const QDBusError& error)
{
    switch (error.type()) {
    case QDBusError::ServiceUnknown:
    case QDBusError::UnknownObject:
    case QDBusError::UnknownInterface:
    case QDBusError::UnknownMethod:
        return true;
    default:
        return false;
    }
}

} // namespace

PortalGlobalShortcut::PortalGlobalShortcut(QDBusConnection bus, QObject* parent)
    : QObject(parent)
    , m_bus(std::move(bus))
{
    // Without these registrations QtDBus cannot marshal the shortcut list that sessionCreated()
    // puts into the BindShortcuts call.
    qDBusRegisterMetaType<Shortcuts::value_type>();
    qDBusRegisterMetaType<Shortcuts>();
}

PortalGlobalShortcut::~PortalGlobalShortcut()
{
    // Destroying the object alone would leave the session open on the portal's side; unbind()
    // sends the Close for it and for a pending request, and calls no handler.
    unbind();
}

QString PortalGlobalShortcut::triggerOf(const QKeySequence& combination)
{
    // A QKeySequence can hold several combinations pressed in turn; those and an empty one (count
    // 0) have no trigger.
    if (combination.count() != 1)
        return {};
    const QKeyCombination keys = combination[0];
    // Qt numbers letters, digits and F-keys consecutively, so the offset gives the name: Key_K is
    // 10 past Key_A and becomes "k", Key_F12 is 11 past Key_F1 and becomes "F12".
    const int key = keys.key();
    QString name;
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        name = QChar(u'a' + (key - Qt::Key_A));
    else if (key >= Qt::Key_0 && key <= Qt::Key_9)
        name = QChar(u'0' + (key - Qt::Key_0));
    else if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        name = QStringLiteral("F%1").arg(key - Qt::Key_F1 + 1);
    else if (key == Qt::Key_Space)
        name = QStringLiteral("space");
    else
        return {};
    // The modifiers in the order the portal's documents write them; one at least, so that typing goes on.
    QStringList parts;
    // Just these four modifiers are looked at: Ctrl with the keypad's 5 gives "CTRL+5", the keypad
    // flag being passed over.
    const Qt::KeyboardModifiers modifiers = keys.keyboardModifiers();
    if (modifiers & Qt::ControlModifier)
        parts << QStringLiteral("CTRL");
    if (modifiers & Qt::AltModifier)
        parts << QStringLiteral("ALT");
    if (modifiers & Qt::ShiftModifier)
        parts << QStringLiteral("SHIFT");
    if (modifiers & Qt::MetaModifier)
        parts << QStringLiteral("LOGO");
    if (parts.isEmpty())
        return {};
    parts << name;
    return parts.join(QLatin1Char('+'));
}

bool PortalGlobalShortcut::bind(const QKeySequence& combination, Activated activated)
{
    // The earlier binding goes first, so it is gone even when the new combination is turned down
    // below.
    unbind();
    if (!m_bus.isConnected()) {
        // Failures known at once are told by the return value and the two fields; the onRefused
        // handler is not called for them.
        m_problem = QStringLiteral("there is no session bus to ask the desktop portal");
        m_refusal = Refusal::unavailable;
        return false;
    }
    m_trigger = triggerOf(combination);
    if (m_trigger.isEmpty()) {
        m_problem = QStringLiteral("%1 needs a modifier and a letter, digit, F-key or Space")
                        .arg(combination.toString(QKeySequence::PortableText));
        m_refusal = Refusal::unusable;
        return false;
    }
    // Stored after unbind(), which empties m_activated.
    m_activated = std::move(activated);
    m_problem.clear();
    m_refusal = Refusal::none;
    // The counter is never reset, so no two requests share a path: a first bind uses 1 for the
    // session, then ask() takes 2 for CreateSession and 3 for BindShortcuts.
    const QString token = QStringLiteral("koulingban%1").arg(++m_tokens);
    ask(QStringLiteral("CreateSession"), {}, {{QStringLiteral("session_handle_token"), token}},
        SLOT(sessionCreated(uint, QVariantMap)));
    return true;
}

void PortalGlobalShortcut::unbind()
{
    // Comes before the teardown and also when nothing is bound, so that the error of a call still
    // under way no longer matches its generation in ask().
    ++m_generation;
    if (!m_request.isEmpty()) {
        // Not waited for: a session it still makes is the portal's to close when the app goes.
        m_bus.call(QDBusMessage::createMethodCall(portalService, m_request, requestInterface, QStringLiteral("Close")),
                   QDBus::NoBlock);
        stopWaiting();
    }
    // The path is needed to unfollow and to close, hence cleared last.
    if (!m_session.isEmpty()) {
        unfollow(m_session, sessionInterface, QStringLiteral("Closed"), SLOT(sessionClosed()));
        unfollow(portalPath, shortcutsInterface, QStringLiteral("Activated"),
                 SLOT(activated(QDBusObjectPath, QString)));
        unfollow(portalPath, shortcutsInterface, QStringLiteral("Deactivated"),
                 SLOT(deactivated(QDBusObjectPath, QString)));
        m_bus.call(QDBusMessage::createMethodCall(portalService, m_session, sessionInterface, QStringLiteral("Close")),
                   QDBus::NoBlock);
        m_session.clear();
    }
    // m_problem and m_refusal are left alone: the reason of the last failure can still be read
    // after an unbind.
    m_activated = {};
    m_held = false;
}

bool PortalGlobalShortcut::follow(const QString& path, const QString& interface, const QString& signal,
                                  const char* slot)
{
    return m_bus.connect(portalService, path, interface, signal, this, slot);
}

void PortalGlobalShortcut::unfollow(const QString& path, const QString& interface, const QString& signal,
                                    const char* slot)
{
    // Takes the same arguments as the follow() it undoes; QtDBus finds the connection by them.
    m_bus.disconnect(portalService, path, interface, signal, this, slot);
}

void PortalGlobalShortcut::ask(const QString& method, QVariantList args, QVariantMap options, const char* slot)
{
    // The request's path is known before the call, so its Response cannot come before it is followed.
    const QString token = QStringLiteral("koulingban%1").arg(++m_tokens);
    options.insert(QStringLiteral("handle_token"), token);
    // A base name of ":1.42" turns into "1_42", and the request path into
    // "/org/freedesktop/portal/desktop/request/1_42/koulingban2".
    QString sender = m_bus.baseService().mid(1);
    sender.replace(QLatin1Char('.'), QLatin1Char('_'));
    m_request = portalPath + QStringLiteral("/request/") + sender + QLatin1Char('/') + token;
    // Kept as a bare pointer for stopWaiting(), so slot has to be a string that lives on, as the
    // SLOT() literals do.
    m_requestSlot = slot;
    follow(m_request, requestInterface, QStringLiteral("Response"), slot);

    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, shortcutsInterface, method);
    // The options go last in both of the portal methods called here.
    call.setArguments(args << options);
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    const int generation = m_generation;
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, generation](QDBusPendingCallWatcher* done) {
        done->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *done;
        // A successful reply only says that the request was taken; its outcome comes through the
        // Response signal. Errors of an older generation are dropped.
        if (generation != m_generation || !reply.isError())
            return;
        refuse(meansNoPortal(reply.error())
                   ? QStringLiteral("no desktop portal offers global shortcuts (%1)").arg(shortcutsInterface)
                   : QStringLiteral("the desktop portal failed: %1").arg(reply.error().message()));
    });
}

void PortalGlobalShortcut::stopWaiting()
{
    if (m_request.isEmpty())
        return;
    unfollow(m_request, requestInterface, QStringLiteral("Response"), m_requestSlot);
    m_request.clear();
    m_requestSlot = nullptr;
}

void PortalGlobalShortcut::refuse(const QString& why)
{
    // A copy, so that the handler may set another through onRefused() while it runs.
    const Refused refused = m_refused;
    // The order matters: state is torn down first, the reason is set next, and the handler comes
    // last, so it can read problem() or call bind() again without its new state being overwritten.
    unbind();
    m_problem = why;
    m_refusal = Refusal::refused;
    if (refused)
        refused(why);
}

void PortalGlobalShortcut::sessionCreated(uint response, const QVariantMap& results)
{
    // Frees m_request for the ask() below, which stores the next request there.
    stopWaiting();
    // Given as a string by the portals of Debian 12, as an object path by some others.
    const QVariant handle = results.value(QStringLiteral("session_handle"));
    m_session = handle.canConvert<QDBusObjectPath>() ? handle.value<QDBusObjectPath>().path() : handle.toString();
    // An answer of 0 without a usable handle counts as a failure too.
    if (response != 0 || m_session.isEmpty()) {
        // Emptied before refuse(), whose unbind() would otherwise unfollow and close a session
        // that was never followed.
        m_session.clear();
        refuse(QStringLiteral("the desktop portal opened no session for the shortcut (answer %1)").arg(response));
        return;
    }
    // Followed before the shortcut is asked for, so that no signal of a fresh binding is missed.
    follow(m_session, sessionInterface, QStringLiteral("Closed"), SLOT(sessionClosed()));
    follow(portalPath, shortcutsInterface, QStringLiteral("Activated"), SLOT(activated(QDBusObjectPath, QString)));
    follow(portalPath, shortcutsInterface, QStringLiteral("Deactivated"), SLOT(deactivated(QDBusObjectPath, QString)));
    const Shortcuts shortcuts{{shortcutId,
                               {{QStringLiteral("description"), QCoreApplication::translate("klb", "叩一下")},
                                {QStringLiteral("preferred_trigger"), m_trigger}}}};
    ask(QStringLiteral("BindShortcuts"),
        {QVariant::fromValue(QDBusObjectPath(m_session)), QVariant::fromValue(shortcuts), QString()}, {},
        SLOT(shortcutsBound(uint, QVariantMap)));
}

void PortalGlobalShortcut::shortcutsBound(uint response, const QVariantMap&)
{
    // On 0 nothing else changes: the session stays followed, and the empty problem and
    // Refusal::none set by bind() stand.
    stopWaiting();
    // 1: the user said no; 2: the desktop could not.
    if (response != 0)
        refuse(QStringLiteral("the desktop did not bind %1 (answer %2)").arg(m_trigger).arg(response));
}

void PortalGlobalShortcut::sessionClosed()
{
    // Can come long after a successful bind, which then ends with Refusal::refused.
    refuse(QStringLiteral("the desktop ended the shortcut's session"));
}

void PortalGlobalShortcut::activated(const QDBusObjectPath& session, const QString& id)
{
    // A held key knocks once.
    if (session.path() != m_session || id != shortcutId || m_held)
        return;
    // Activated, Activated, Deactivated, Activated makes two knocks: the second signal finds the
    // flag set.
    m_held = true;
    if (m_activated)
        m_activated();
}

void PortalGlobalShortcut::deactivated(const QDBusObjectPath& session, const QString& id)
{
    // The signals come from the portal's shared path, so the session is compared here as well.
    if (session.path() == m_session && id == shortcutId)
        m_held = false;
}

} // namespace klb
