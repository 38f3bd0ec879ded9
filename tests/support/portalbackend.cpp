// A desktop's side of the global shortcuts and settings portals, for tests:
// org.freedesktop.impl.portal.GlobalShortcuts and org.freedesktop.impl.portal.Settings behind the real
// xdg-desktop-portal, which finds it by a .portal file. It grants every binding, or answers each as a
// user who says no; it holds org.freedesktop.appearance color-scheme (0 unless given); and a test drives
// it over org.koulingban.TestPortal at /test: the bindings it was given, a key pressed or released, the
// colour scheme changed.
//
// portal-backend BUS-NAME grant|refuse [COLOR-SCHEME]
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QDateTime>
#include <QStringList>
#include <QVariantMap>

#include <sys/prctl.h>

#include <csignal>
#include <cstdio>
#include <utility>

namespace {

using Shortcuts = QList<QPair<QString, QVariantMap>>;
// Backend is registered at this path, and Control sends its signals from it.
const QString desktopPath = QStringLiteral("/org/freedesktop/portal/desktop");

// A session the portal asked for: closed by it, or gone with this process.
class Session final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.impl.portal.Session")

public:
    using QObject::QObject;

public slots:
    // Deferred, so the object outlives the handling of this call; QtDBus drops its path when it is
    // destroyed.
    void Close() { deleteLater(); }
};

// The interface by hand: its a(sa{sv}) is no type QtDBus can export a slot with.
class Backend final : public QDBusVirtualObject {
public:
    explicit Backend(bool refuse)
        : m_refuse(refuse)
    {
    }

    // One entry for each shortcut in each BindShortcuts call, refused ones too. A new session does
    // not clear it.
    QStringList bound;
    // The path from the latest CreateSession, which the key signals name. Earlier sessions stay
    // registered until closed but get no more keys.
    QString session;
    uint colorScheme = 0;

    QString introspect(const QString&) const override { return {}; }

    // Settings and Properties calls are told apart by interface, the rest by method name and
    // argument count. True means a reply was sent; false leaves QtDBus to answer with an error.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override
    {
        const QVariantList args = message.arguments();
        const QString method = message.member();
        // The portal's response code: 0 for success, 1 for a request the user cancelled.
        uint response = 0;
        QVariantMap results;
        if (message.interface() == QLatin1String("org.freedesktop.impl.portal.Settings"))
            return settings(message, connection);
        if (message.interface() == QLatin1String("org.freedesktop.DBus.Properties")) {
            // Whichever property is asked for, Get answers with the version. The other calls get
            // the map that GetAll expects.
            connection.send(method == QLatin1String("Get")
                                ? message.createReply(QVariant::fromValue(QDBusVariant(version)))
                                : message.createReply(QVariantMap{{QStringLiteral("version"), version}}));
            return true;
        }
        if (method == QLatin1String("CreateSession") && args.size() == 4) {
            // Argument 0 is the handle of the request, argument 1 that of the session.
            session = args.at(1).value<QDBusObjectPath>().path();
            // registerObject() is not const, so it is called on a copy, which refers to the same
            // connection. The session is a child of the backend and goes with it if Close never
            // comes.
            QDBusConnection(connection).registerObject(session, new Session(this), QDBusConnection::ExportAllSlots);
        } else if (method == QLatin1String("BindShortcuts") && args.size() == 5) {
            // QtDBus hands over a type it has no built-in match for as a QDBusArgument; the cast
            // relies on the types main() registers.
            const auto shortcuts = qdbus_cast<Shortcuts>(args.at(2).value<QDBusArgument>());
            // Id a with description b and trigger c becomes a|b|c. A missing property leaves its
            // place empty: a with neither is a||.
            for (const auto& [id, properties] : shortcuts)
                bound << id + QLatin1Char('|') + properties.value(QStringLiteral("description")).toString() +
                             QLatin1Char('|') + properties.value(QStringLiteral("preferred_trigger")).toString();
            response = m_refuse ? 1 : 0;
        } else if (method != QLatin1String("ListShortcuts")) {
            // ListShortcuts does not come here: it gets response 0 and an empty map. Another name,
            // or a call above with the wrong number of arguments, does.
            return false;
        }
        // Two out arguments, the code and the results, which is the ua{sv} these methods reply
        // with.
        connection.send(message.createReply({response, results}));
        return true;
    }

private:
    bool settings(const QDBusMessage& message, const QDBusConnection& connection) const
    {
        const QVariantList args = message.arguments();
        // Used by Read alone. ReadAll takes a list of namespaces as its argument and is answered
        // with the appearance settings whatever the list holds.
        const bool appearance = !args.isEmpty() && args.at(0) == QLatin1String("org.freedesktop.appearance");
        if (message.member() == QLatin1String("Read") && args.size() == 2) {
            if (!appearance || args.at(1) != QLatin1String("color-scheme")) {
                connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                                         QStringLiteral("no such setting")));
                return true;
            }
            // Wrapped in a QDBusVariant because Read returns a variant, not a bare number.
            connection.send(message.createReply(QVariant::fromValue(QDBusVariant(colorScheme))));
            return true;
        }
        if (message.member() == QLatin1String("ReadAll") && args.size() == 1) {
            const QVariantMap keys{{QStringLiteral("color-scheme"), colorScheme}};
            // The reply is a{sa{sv}}, a map of maps written entry by entry, so that no further
            // type has to be registered for it.
            QDBusArgument all;
            all.beginMap(QMetaType::fromType<QString>(), QMetaType::fromType<QVariantMap>());
            all.beginMapEntry();
            all << QStringLiteral("org.freedesktop.appearance") << keys;
            all.endMapEntry();
            all.endMap();
            connection.send(message.createReply(QVariant::fromValue(all)));
            return true;
        }
        return false;
    }

    // An unsigned int, so it goes over the bus as u, the type of a portal's version property.
    static constexpr uint version = 1;
    const bool m_refuse;
};

// The test's side of the process. It shares the Backend by reference, so what it reads and sets is
// what the portal's calls see.
class Control final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.koulingban.TestPortal")

public:
    explicit Control(Backend& backend)
        : m_backend(backend)
    {
    }

public slots:
    QStringList Bound() const { return m_backend.bound; }
    // Of the shortcut id in the last session, as the desktop sees the key go down and up.
    void Press(const QString& id) const { emitKey(QStringLiteral("Activated"), id); }
    void Release(const QString& id) const { emitKey(QStringLiteral("Deactivated"), id); }
    // As the desktop's user choosing another colour scheme.
    void SetColorScheme(uint scheme) const
    {
        // Stored before the signal goes out, so a Read made in answer to it finds the new scheme.
        m_backend.colorScheme = scheme;
        QDBusMessage message = QDBusMessage::createSignal(
            desktopPath, QStringLiteral("org.freedesktop.impl.portal.Settings"), QStringLiteral("SettingChanged"));
        message << QStringLiteral("org.freedesktop.appearance") << QStringLiteral("color-scheme")
                << QVariant::fromValue(QDBusVariant(scheme));
        // The shared session connection is the one main() registers the service on, so the signal
        // comes from the name's owner.
        QDBusConnection::sessionBus().send(message);
    }

private:
    // Carries session, id, time in milliseconds and an empty options map. It needs a CreateSession
    // first, since the signal names that session's path.
    void emitKey(const QString& signal, const QString& id) const
    {
        QDBusMessage message = QDBusMessage::createSignal(
            desktopPath, QStringLiteral("org.freedesktop.impl.portal.GlobalShortcuts"), signal);
        message << QVariant::fromValue(QDBusObjectPath(m_backend.session)) << id
                << qulonglong(QDateTime::currentMSecsSinceEpoch()) << QVariantMap();
        QDBusConnection::sessionBus().send(message);
    }

    Backend& m_backend;
};

} // namespace

// Returns 2 for wrong arguments and 1 when the bus turns a registration down. The first statement
// asks the kernel to kill this process when its parent dies, so a crashed test leaves no backend
// behind.
int main(int argc, char* argv[])
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 3 || args.size() > 4 ||
        (args.at(2) != QLatin1String("grant") && args.at(2) != QLatin1String("refuse"))) {
        std::fputs("usage: portal-backend BUS-NAME grant|refuse [COLOR-SCHEME]\n", stderr);
        return 2;
    }
    // The pair is registered as well as the list, since the list is read element by element.
    qDBusRegisterMetaType<Shortcuts::value_type>();
    qDBusRegisterMetaType<Shortcuts>();
    Backend backend(args.at(2) == QLatin1String("refuse"));
    if (args.size() == 4)
        backend.colorScheme = args.at(3).toUInt();
    Control control(backend);
    QDBusConnection bus = QDBusConnection::sessionBus();
    // The name comes last, so whoever waits for it finds both objects in place. The first failure
    // stops the chain.
    if (!bus.registerVirtualObject(desktopPath, &backend) ||
        !bus.registerObject(QStringLiteral("/test"), &control, QDBusConnection::ExportAllSlots) ||
        !bus.registerService(args.at(1))) {
        std::fprintf(stderr, "portal-backend: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    return app.exec();
}

#include "portalbackend.moc"
