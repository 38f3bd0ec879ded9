// The tray icon against real peers on a private session bus: status-notifier-watcher, and
// gtk-sni-tray-standalone as the tray host on the private X server. The item's properties and its
// menu are read over the bus, and clicked as a host does (Activate, SecondaryActivate, the menu's
// Event); the merit is read off the disk.
//
// Set KLB_E2E_SHOTS to a directory to keep the grab of the tray host with the icon.
#include "buildconfig.h"
#include "e2etest.h"
#include "privatebus.h"

#include <QDBusArgument>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>

#include <QTest>
#include <algorithm>

#include <optional>

using namespace klb;

namespace {
const QString watcherName = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString itemInterface = QStringLiteral("org.kde.StatusNotifierItem");
const QString menuInterface = QStringLiteral("com.canonical.dbusmenu");

struct MenuItem {
    int id = 0;
    QString label;
    QString toggleType;
    int toggleState = -1;
    bool visible = true;
    bool enabled = true;
};

// A dbusmenu layout: (i a{sv} av), its children each a variant of the same.
void readLayout(const QDBusArgument& arg, QList<MenuItem>* items)
{
    MenuItem item;
    QVariantMap properties;
    QVariantList children;
    arg.beginStructure();
    arg >> item.id >> properties >> children;
    arg.endStructure();
    item.label = properties.value(QStringLiteral("label")).toString();
    item.toggleType = properties.value(QStringLiteral("toggle-type")).toString();
    item.toggleState = properties.value(QStringLiteral("toggle-state"), -1).toInt();
    item.visible = properties.value(QStringLiteral("visible"), true).toBool();
    item.enabled = properties.value(QStringLiteral("enabled"), true).toBool();
    if (item.id != 0)
        items->append(item);
    for (const QVariant& child : children) {
        const QVariant inner =
            child.userType() == qMetaTypeId<QDBusVariant>() ? child.value<QDBusVariant>().variant() : child;
        readLayout(inner.value<QDBusArgument>(), items);
    }
}
} // namespace

class TestTray final : public E2eTest {
    Q_OBJECT

public:
    using E2eTest::E2eTest;

private slots:
    void itemShowsTheAppAndItsCount();
    void hostClicks_data();
    void hostClicks();
    void menuOfTheKnockScreen();
    void quitWithTheMiniWindowOpen();
    void startsInTheTrayAtLogin();
    void trayGoesAndComesBack();
    void hostCrashesWhileItsWatcherStays();
    void busGoesAway();

protected:
    void prepareRun() override;
    void finishRun() override { m_bus.stop(); }

private:
    // The watcher, then the host, once it has told the watcher it is there.
    void startTray();
    // The app's window, once its item is registered with the watcher: the item's bus name and path.
    WId openWithItem(QProcess* app, QString* service, QString* path);
    // The first item the watcher lists, as its service and path; false when none comes in 10 s.
    bool waitForItem(QString* service, QString* path) const;
    QVariant itemProperty(const QString& service, const QString& path, const QString& name) const;
    QDBusMessage callItem(const QString& service, const QString& path, const QString& interface, const QString& method,
                          const QVariantList& args) const;
    QList<MenuItem> menu(const QString& service, const QString& menuPath) const;
    bool mapped(WId window);
    // Whether the app has heard that a host shows its icon (its 隐藏窗口 is offered only then): the
    // item registers before the app's question to the watcher is answered.
    bool knowsTheHost(const QString& service, const QString& path) const;
    // The app started to stay in the tray when closed, its window hidden there by a left click.
    struct InTray {
        QProcess* app = nullptr;
        WId window = 0;
        QString service;
        QString path;
    };
    InTray hideInTray();
    // QVERIFY returns void: the steps of hideInTray.
    void hideIn(InTray* in);

    PrivateBus m_bus;
    QProcess* m_watcher = nullptr;
    QProcess* m_host = nullptr;
};

void TestTray::prepareRun()
{
    for (const QString& tool : {QStringLiteral("status-notifier-watcher"), QStringLiteral("gtk-sni-tray-standalone"),
                                QStringLiteral("xwininfo")})
        if (!E2eDesktop::missingTool({tool}).isEmpty())
            QSKIP(qPrintable(tool + QStringLiteral(" is not installed")));
    QVERIFY2(m_bus.start(runDir().path(), m_desk.environment()), "cannot start a private bus");
    startTray();
}

void TestTray::startTray()
{
    m_watcher = m_desk.launch(QStringLiteral("status-notifier-watcher"));
    QVERIFY2(m_bus.waitForName(watcherName), "the watcher never came onto the bus");
    m_host = m_desk.launch(QStringLiteral("gtk-sni-tray-standalone"), {QStringLiteral("--bottom")});
    // The app sees a tray only once a host has told the watcher it is there.
    QVERIFY2(QTest::qWaitFor(
                 [this] {
                     return itemProperty(watcherName, QStringLiteral("/StatusNotifierWatcher"),
                                         QStringLiteral("IsStatusNotifierHostRegistered"))
                         .toBool();
                 },
                 10000),
             "the tray host never registered");
}

QDBusMessage TestTray::callItem(const QString& service, const QString& path, const QString& interface,
                                const QString& method, const QVariantList& args) const
{
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(args);
    return m_bus.connection().call(message, QDBus::Block, 5000);
}

QVariant TestTray::itemProperty(const QString& service, const QString& path, const QString& name) const
{
    const QString interface = service == watcherName ? watcherName : itemInterface;
    const QDBusMessage reply = callItem(service, path, QStringLiteral("org.freedesktop.DBus.Properties"),
                                        QStringLiteral("Get"), {interface, name});
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    return reply.arguments().constFirst().value<QDBusVariant>().variant();
}

WId TestTray::openWithItem(QProcess* app, QString* service, QString* path)
{
    QPoint block;
    const WId window = openWindow(app, &block);
    if (!window)
        return 0;
    if (!waitForItem(service, path)) {
        qWarning("no item registered; the app said: %s", app->readAllStandardOutput().constData());
        return 0;
    }
    return window;
}

bool TestTray::waitForItem(QString* service, QString* path) const
{
    QStringList items;
    // Empty when it never registers.
    (void)QTest::qWaitFor(
        [&] {
            items = itemProperty(watcherName, QStringLiteral("/StatusNotifierWatcher"),
                                 QStringLiteral("RegisteredStatusNotifierItems"))
                        .toStringList();
            return !items.isEmpty();
        },
        10000);
    if (items.isEmpty())
        return false;
    // "service/path", or the service alone at the usual path.
    const QString entry = items.constFirst();
    const qsizetype slash = entry.indexOf(QLatin1Char('/'));
    *service = slash < 0 ? entry : entry.left(slash);
    *path = slash < 0 ? QStringLiteral("/StatusNotifierItem") : entry.mid(slash);
    return true;
}

QList<MenuItem> TestTray::menu(const QString& service, const QString& menuPath) const
{
    const QDBusMessage reply =
        callItem(service, menuPath, menuInterface, QStringLiteral("GetLayout"), {0, -1, QStringList()});
    QList<MenuItem> items;
    if (reply.type() == QDBusMessage::ReplyMessage && reply.arguments().size() == 2)
        readLayout(reply.arguments().at(1).value<QDBusArgument>(), &items);
    return items;
}

bool TestTray::knowsTheHost(const QString& service, const QString& path) const
{
    const QString menuPath = itemProperty(service, path, QStringLiteral("Menu")).value<QDBusObjectPath>().path();
    callItem(service, menuPath, menuInterface, QStringLiteral("AboutToShow"), {0});
    const QList<MenuItem> items = menu(service, menuPath);
    return std::any_of(items.cbegin(), items.cend(),
                       [](const MenuItem& item) { return item.label == QStringLiteral("隐藏窗口") && item.enabled; });
}

TestTray::InTray TestTray::hideInTray()
{
    InTray in;
    hideIn(&in);
    return in;
}

void TestTray::hideIn(InTray* in)
{
    QVERIFY(m_desk.writeSettings("[desktop]\ncloseToTray=true\n"));
    in->app = m_desk.launch();
    in->window = openWithItem(in->app, &in->service, &in->path);
    QVERIFY2(in->window, "the app's item never registered with the watcher");
    QTRY_VERIFY(knowsTheHost(in->service, in->path));
    QCOMPARE(callItem(in->service, in->path, itemInterface, QStringLiteral("Activate"), {0, 0}).type(),
             QDBusMessage::ReplyMessage);
    QTRY_VERIFY(!mapped(in->window));
}

bool TestTray::mapped(WId window)
{
    QProcess info;
    info.start(QStringLiteral("xwininfo"), {QStringLiteral("-display"), QString::fromLatin1(m_desk.display()),
                                            QStringLiteral("-id"), QString::number(window)});
    info.waitForFinished(5000);
    return info.readAllStandardOutput().contains("IsViewable");
}

void TestTray::itemShowsTheAppAndItsCount()
{
    QProcess* app = m_desk.launch();
    QString service;
    QString path;
    const WId window = openWithItem(app, &service, &path);
    QVERIFY2(window, "the app's item never registered with the watcher");

    QCOMPARE(itemProperty(service, path, QStringLiteral("Status")).toString(), QStringLiteral("Active"));
    // The icon as pixmaps, (i i ay) each.
    const QVariant pixmaps = itemProperty(service, path, QStringLiteral("IconPixmap"));
    const QString iconName = itemProperty(service, path, QStringLiteral("IconName")).toString();
    QVERIFY2(!iconName.isEmpty() || pixmaps.value<QDBusArgument>().currentSignature() == QLatin1String("a(iiay)"),
             "the item has no icon");
    // The tooltip: (s a(iiay) s s), the count in its title or text.
    auto toolTip = [&] {
        const QDBusArgument arg = itemProperty(service, path, QStringLiteral("ToolTip")).value<QDBusArgument>();
        QString icon;
        QString title;
        QString text;
        arg.beginStructure();
        arg >> icon;
        arg.beginArray();
        while (!arg.atEnd()) {
            arg.beginStructure();
            int w = 0;
            int h = 0;
            QByteArray data;
            arg >> w >> h >> data;
            arg.endStructure();
        }
        arg.endArray();
        arg >> title >> text;
        arg.endStructure();
        return title + QLatin1Char('|') + text;
    };
    QTRY_VERIFY2(toolTip().contains(QStringLiteral("叩灵板 · 当前功德: 0")), qPrintable(toolTip()));

    // Through the item's middle button, then shown in its tooltip.
    QCOMPARE(callItem(service, path, itemInterface, QStringLiteral("SecondaryActivate"), {0, 0}).type(),
             QDBusMessage::ReplyMessage);
    QTRY_VERIFY2(toolTip().contains(QStringLiteral("叩灵板 · 当前功德: 1")), qPrintable(toolTip()));

    // The host's bar with the icon in it, at the bottom of the screen.
    const QImage screen = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    m_desk.save(screen.copy(0, screen.height() - 40, screen.width(), 40), QStringLiteral("tray-host"));
    quit(app);
}

void TestTray::hostClicks_data()
{
    QTest::addColumn<QString>("method");
    QTest::addColumn<qint64>("credit");
    QTest::addColumn<bool>("hides");
    QTest::newRow("left: hide, then show") << QStringLiteral("Activate") << qint64(0) << true;
    QTest::newRow("middle: one knock") << QStringLiteral("SecondaryActivate") << qint64(1) << false;
}

void TestTray::hostClicks()
{
    QFETCH(QString, method);
    QFETCH(qint64, credit);
    QFETCH(bool, hides);
    QProcess* app = m_desk.launch();
    QString service;
    QString path;
    const WId window = openWithItem(app, &service, &path);
    QVERIFY2(window, "the app's item never registered with the watcher");
    const QPoint origin = m_desk.windowOrigin(window);
    QTRY_VERIFY(knowsTheHost(service, path));

    QCOMPARE(callItem(service, path, itemInterface, method, {0, 0}).type(), QDBusMessage::ReplyMessage);
    if (hides) {
        QTRY_VERIFY(!mapped(window));
        QCOMPARE(callItem(service, path, itemInterface, method, {0, 0}).type(), QDBusMessage::ReplyMessage);
        QTRY_VERIFY(mapped(window));
        // Where it was.
        QTRY_COMPARE(m_desk.windowOrigin(window), origin);
    }
    // No file at all while nothing was knocked.
    QTRY_COMPARE(qMax(m_desk.storedCredit(), qint64(0)), credit);
    QVERIFY(mapped(window));
    quit(app);
    QCOMPARE(qMax(m_desk.storedCredit(), qint64(0)), credit);
}

void TestTray::menuOfTheKnockScreen()
{
    QProcess* app = m_desk.launch();
    QString service;
    QString path;
    const WId window = openWithItem(app, &service, &path);
    QVERIFY2(window, "the app's item never registered with the watcher");
    const QString menuPath = itemProperty(service, path, QStringLiteral("Menu")).value<QDBusObjectPath>().path();
    QVERIFY2(!menuPath.isEmpty(), "the item has no menu");

    // A host asks before it opens the menu.
    callItem(service, menuPath, menuInterface, QStringLiteral("AboutToShow"), {0});
    QList<MenuItem> items;
    QTRY_VERIFY(!(items = menu(service, menuPath)).isEmpty());
    QStringList labels;
    for (const MenuItem& item : std::as_const(items))
        if (item.visible && !item.label.isEmpty())
            labels << item.label;
    QCOMPARE(labels, (QStringList{QStringLiteral("叩一下"), QStringLiteral("自动叩灵板"), QStringLiteral("声音"),
                                  QStringLiteral("功德记录"), QStringLiteral("小木板"), QStringLiteral("隐藏窗口"),
                                  QStringLiteral("退出")}));
    auto find = [&items](const QString& label) {
        for (const MenuItem& item : std::as_const(items))
            if (item.label == label)
                return item;
        return MenuItem{};
    };
    QCOMPARE(find(QStringLiteral("声音")).toggleType, QStringLiteral("checkmark"));
    QCOMPARE(find(QStringLiteral("声音")).toggleState, 1);
    QCOMPARE(find(QStringLiteral("自动叩灵板")).toggleState, 0);

    const int knock = find(QStringLiteral("叩一下")).id;
    QCOMPARE(callItem(service, menuPath, menuInterface, QStringLiteral("Event"),
                      {knock, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u})
                 .type(),
             QDBusMessage::ReplyMessage);
    QTRY_COMPARE(m_desk.storedCredit(), 1);

    // 退出 quits, with the knock on disk.
    callItem(service, menuPath, menuInterface, QStringLiteral("Event"),
             {find(QStringLiteral("退出")).id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u});
    QVERIFY(app->waitForFinished(5000));
    QCOMPARE(app->exitCode(), 0);
    QCOMPARE(m_desk.storedCredit(), 1);
}

// 退出 with 小木板 in place of the window: the app ends, with the knock on disk.
void TestTray::quitWithTheMiniWindowOpen()
{
    QProcess* app = m_desk.launch();
    QString service;
    QString path;
    const WId window = openWithItem(app, &service, &path);
    QVERIFY2(window, "the app's item never registered with the watcher");
    QVERIFY2(openMiniWoodblock(app, window), "小木板 never opened");
    QCOMPARE(callItem(service, path, itemInterface, QStringLiteral("SecondaryActivate"), {0, 0}).type(),
             QDBusMessage::ReplyMessage);
    QTRY_COMPARE(m_desk.storedCredit(), 1);
    const QString menuPath = itemProperty(service, path, QStringLiteral("Menu")).value<QDBusObjectPath>().path();
    callItem(service, menuPath, menuInterface, QStringLiteral("AboutToShow"), {0});
    int quitId = 0;
    for (const MenuItem& item : menu(service, menuPath))
        if (item.label == QStringLiteral("退出"))
            quitId = item.id;
    QVERIFY(quitId != 0);
    QCOMPARE(callItem(service, menuPath, menuInterface, QStringLiteral("Event"),
                      {quitId, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0u})
                 .type(),
             QDBusMessage::ReplyMessage);
    QVERIFY2(app->waitForFinished(5000), "the app did not quit");
    QCOMPARE(app->exitStatus(), QProcess::NormalExit);
    QCOMPARE(app->exitCode(), 0);
    QCOMPARE(m_desk.storedCredit(), 1);
}

// Started by the login entry with 启动时隐藏到托盘 set: the icon and no window; the icon knocks, and
// its click brings the window.
void TestTray::startsInTheTrayAtLogin()
{
    QVERIFY(m_desk.writeSettings("[desktop]\nautostart=true\nstartHidden=true\n"));
    QProcess* app = m_desk.launch({}, {QStringLiteral("--autostart")});
    QString service;
    QString path;
    QVERIFY(waitForItem(&service, &path));
    // Busy and answering: the knock from the icon is counted.
    QCOMPARE(callItem(service, path, itemInterface, QStringLiteral("SecondaryActivate"), {0, 0}).type(),
             QDBusMessage::ReplyMessage);
    QTRY_COMPARE(m_desk.storedCredit(), 1);
    QCOMPARE(app->state(), QProcess::Running);
    const QByteArray shown = m_desk.xdotool(
        {QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
         QString::number(app->processId()), QStringLiteral("--name"), QStringLiteral("^叩灵板$")});
    QVERIFY2(shown.trimmed().isEmpty(), shown.constData());
    QCOMPARE(callItem(service, path, itemInterface, QStringLiteral("Activate"), {0, 0}).type(),
             QDBusMessage::ReplyMessage);
    QVERIFY(m_desk.waitForWindow(app));
}

// The tray crashes with the window hidden in it: the window comes back, for nothing else could bring
// it; the tray restarts: the icon is in it again and clicks on it knock, as does the session bus.
void TestTray::trayGoesAndComesBack()
{
    auto [app, window, service, path] = hideInTray();
    if (QTest::currentTestFailed())
        return;

    // Both busy (the host registered with the watcher, which answers) when they go.
    for (QProcess* peer : {m_host, m_watcher}) {
        QCOMPARE(peer->state(), QProcess::Running);
        peer->kill();
        QVERIFY(peer->waitForFinished(5000));
    }
    QTRY_VERIFY_WITH_TIMEOUT(mapped(window), 10000);

    startTray();
    if (QTest::currentTestFailed())
        return;
    QVERIFY(waitForItem(&service, &path));
    QCOMPARE(callItem(service, path, itemInterface, QStringLiteral("SecondaryActivate"), {0, 0}).type(),
             QDBusMessage::ReplyMessage);
    QTRY_COMPARE(m_desk.storedCredit(), 1);
    const QString appId = QString::fromUtf8(buildconfig::appId);
    QCOMPARE(callItem(appId, QLatin1Char('/') + QString(appId).replace(u'.', u'/'),
                      QStringLiteral("org.freedesktop.Application"), QStringLiteral("ActivateAction"),
                      {QStringLiteral("knock"), QVariantList(), QVariantMap()})
                 .type(),
             QDBusMessage::ReplyMessage);
    QTRY_COMPARE(m_desk.storedCredit(), 2);
    // And it hides into the tray again.
    QCOMPARE(callItem(service, path, itemInterface, QStringLiteral("Activate"), {0, 0}).type(),
             QDBusMessage::ReplyMessage);
    QTRY_VERIFY(!mapped(window));
    quit(app);
    QCOMPARE(m_desk.storedCredit(), 2);
}

// Only the host crashes; its watcher stays, and says nothing of it: the window comes back all the
// same. A new host shows the icon again, and the window hides into it.
void TestTray::hostCrashesWhileItsWatcherStays()
{
    auto [app, window, service, path] = hideInTray();
    if (QTest::currentTestFailed())
        return;
    // Busy when it goes: it shows the icon the window was hidden into.
    QCOMPARE(m_host->state(), QProcess::Running);
    m_host->kill();
    QVERIFY(m_host->waitForFinished(5000));
    QTRY_VERIFY_WITH_TIMEOUT(mapped(window), 10000);
    QCOMPARE(m_watcher->state(), QProcess::Running);

    m_host = m_desk.launch(QStringLiteral("gtk-sni-tray-standalone"), {QStringLiteral("--bottom")});
    QTRY_VERIFY_WITH_TIMEOUT(knowsTheHost(service, path), 10000);
    QCOMPARE(callItem(service, path, itemInterface, QStringLiteral("Activate"), {0, 0}).type(),
             QDBusMessage::ReplyMessage);
    QTRY_VERIFY(!mapped(window));
    quit(app);
}

// The session bus itself goes, with the window hidden in the tray it carried: the window comes back
// and the woodblock still counts.
void TestTray::busGoesAway()
{
    auto [app, window, service, path] = hideInTray();
    if (QTest::currentTestFailed())
        return;

    // Busy when it goes: it has just carried the click above.
    QVERIFY(m_bus.connection().isConnected());
    m_bus.stop();
    QTRY_VERIFY_WITH_TIMEOUT(mapped(window), 10000);
    QCOMPARE(app->state(), QProcess::Running);
    m_desk.click(m_desk.woodblockCentre(window), 3, 150);
    QTRY_COMPARE(m_desk.storedCredit(), 3);
    quit(app);
    QCOMPARE(m_desk.storedCredit(), 3);
}

int main(int argc, char* argv[])
{
    return E2eTest::exec<TestTray>(argc, argv,
                                   {QStringLiteral("Xvfb"), QStringLiteral("xdotool"), QStringLiteral("dbus-daemon")});
}

#include "tst_tray.moc"
