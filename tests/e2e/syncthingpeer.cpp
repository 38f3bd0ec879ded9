/*
 * Runs a real syncthing process for a test by editing its config.xml as text, launching the binary
 * and querying its REST port. generate sets the home, device id, API key and both ports that the
 * later steps read, so it comes first, and on both peers before either is configured, since
 * configure writes the other's id and listen port. configure must come before start, which
 * launches on the file as it then stands. get and connectedTo question the running process until
 * stop ends it.
 */
#include "syncthingpeer.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTimer>

namespace klb {

namespace {

// A file that cannot be opened reads as empty: generate then finds no id in it and configure no
// element, and both report that.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QProcessEnvironment engineEnvironment(const QString& home)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), home);
    env.insert(QStringLiteral("STNOUPGRADE"), QStringLiteral("1"));
    env.insert(QStringLiteral("STNORESTART"), QStringLiteral("1"));
    return env;
}

} // namespace

// Port 0 lets the system choose; 0 comes back when listening fails. The probe closes on return
// because syncthing has to bind the number itself, so nothing reserves the port until then.
int SyncthingPeer::freePort()
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, 0) ? probe.serverPort() : 0;
}

bool SyncthingPeer::generate(const QString& home, QString* error)
{
    m_home = home;
    QProcess tool;
    tool.setProcessEnvironment(engineEnvironment(home));
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(QStringLiteral("syncthing"),
               {QStringLiteral("generate"), QStringLiteral("--home=") + home, QStringLiteral("--no-default-folder")});
    if (!tool.waitForFinished(60000) || tool.exitCode() != 0) {
        *error = QStringLiteral("syncthing generate failed: ") + QString::fromUtf8(tool.readAll());
        return false;
    }
    const QByteArray config = readAll(home + QStringLiteral("/config.xml"));
    // The first device in a freshly generated file is the peer's own; configure adds the other one
    // later.
    const auto id = QRegularExpression(QStringLiteral("<device id=\"([A-Z0-9-]+)\"")).match(QString::fromUtf8(config));
    const auto key = QRegularExpression(QStringLiteral("<apikey>([^<]+)</apikey>")).match(QString::fromUtf8(config));
    if (!id.hasMatch() || !key.hasMatch()) {
        *error = QStringLiteral("no device id or API key in the generated config.xml");
        return false;
    }
    m_deviceId = id.captured(1);
    m_apiKey = key.captured(1);
    m_guiPort = freePort();
    m_listenPort = freePort();
    return m_guiPort != 0 && m_listenPort != 0;
}

bool SyncthingPeer::configure(const SyncthingPeer& other, const QString& folder, QString* error)
{
    const QString path = m_home + QStringLiteral("/config.xml");
    QString config = QString::fromUtf8(readAll(path));
    // Replaces the text of every element of that name, not just the first, and fails when there is
    // none. For natEnabled, whatever stands between the tags becomes false.
    const auto set = [&config, error](const QString& element, const QString& value) {
        const QRegularExpression pattern(QStringLiteral("<%1>[^<]*</%1>").arg(element));
        if (!config.contains(pattern)) {
            *error = QStringLiteral("no <%1> in config.xml").arg(element);
            return false;
        }
        config.replace(pattern, QStringLiteral("<%1>%2</%1>").arg(element, value));
        return true;
    };
    // The chain stops at the first missing element, with its name in error and nothing yet written
    // to disk.
    const bool ok = set(QStringLiteral("address"), QStringLiteral("127.0.0.1:%1").arg(m_guiPort)) &&
                    set(QStringLiteral("listenAddress"), QStringLiteral("tcp://127.0.0.1:%1").arg(m_listenPort)) &&
                    set(QStringLiteral("globalAnnounceEnabled"), QStringLiteral("false")) &&
                    set(QStringLiteral("localAnnounceEnabled"), QStringLiteral("false")) &&
                    set(QStringLiteral("relaysEnabled"), QStringLiteral("false")) &&
                    set(QStringLiteral("natEnabled"), QStringLiteral("false")) &&
                    set(QStringLiteral("startBrowser"), QStringLiteral("false")) &&
                    set(QStringLiteral("urAccepted"), QStringLiteral("-1")) &&
                    set(QStringLiteral("autoUpgradeIntervalH"), QStringLiteral("0")) &&
                    set(QStringLiteral("crashReportingEnabled"), QStringLiteral("false")) &&
                    // Each tries the other again within a second: the first try may come before the other listens.
                    set(QStringLiteral("reconnectionIntervalS"), QStringLiteral("1"));
    if (!ok)
        return false;
    // The device's own <address> was the first one set above, the GUI's: put "dynamic" back for it.
    config.replace(QStringLiteral("<address>127.0.0.1:%1</address>\n        <paused>").arg(m_guiPort),
                   QStringLiteral("<address>dynamic</address>\n        <paused>"));
    // Both peers use the same folder id, by which Syncthing matches a shared folder, each with its
    // own path. %3, the other's id, is needed both among the folder's members and as a device,
    // whose address is fixed because discovery is off.
    const QString shared =
        QStringLiteral("    <folder id=\"koulingban\" label=\"koulingban\" path=\"%1\" type=\"sendreceive\" "
                       "rescanIntervalS=\"60\" fsWatcherEnabled=\"true\" fsWatcherDelayS=\"1\">\n"
                       "        <filesystemType>basic</filesystemType>\n"
                       "        <device id=\"%2\"></device>\n        <device id=\"%3\"></device>\n"
                       "    </folder>\n"
                       "    <device id=\"%3\" name=\"peer\" compression=\"metadata\" introducer=\"false\">\n"
                       "        <address>tcp://127.0.0.1:%4</address>\n    </device>\n")
            .arg(folder, m_deviceId, other.m_deviceId)
            .arg(other.m_listenPort);
    // Added only now: the address replacement above would have overwritten the other peer's
    // address with this GUI's port.
    config.replace(QStringLiteral("    <gui "), shared + QStringLiteral("    <gui "));
    // The folder's marker, so that Syncthing takes the existing directory for its folder.
    if (!QDir().mkpath(folder + QStringLiteral("/.stfolder"))) {
        *error = QStringLiteral("cannot make the folder's marker");
        return false;
    }
    return writeAll(path, config.toUtf8());
}

bool SyncthingPeer::start(QString* error)
{
    // A new QProcess each time, so a stopped peer can start again on the same home; the appended
    // log keeps the earlier run.
    m_process = std::make_unique<QProcess>();
    m_process->setProcessEnvironment(engineEnvironment(m_home));
    m_process->setStandardOutputFile(m_home + QStringLiteral("/syncthing.log"), QIODevice::Append);
    m_process->setStandardErrorFile(m_home + QStringLiteral("/syncthing.log"), QIODevice::Append);
    m_process->start(QStringLiteral("syncthing"),
                     {QStringLiteral("serve"), QStringLiteral("--home=") + m_home, QStringLiteral("--no-browser"),
                      QStringLiteral("--no-restart"), QStringLiteral("--no-upgrade")});
    // Started means only that the process exists. Its REST port may not answer yet, so a caller
    // has to poll.
    if (!m_process->waitForStarted(10000)) {
        *error = QStringLiteral("syncthing did not start");
        return false;
    }
    return true;
}

void SyncthingPeer::stop()
{
    if (!isRunning())
        return;
    // Up to 15 seconds for an orderly end, then a kill. The last wait collects the killed process
    // and returns at once if it has already ended.
    m_process->terminate();
    if (!m_process->waitForFinished(15000))
        m_process->kill();
    m_process->waitForFinished(5000);
}

// Makes an asynchronous request synchronous: a local event loop runs until the reply finishes or 5
// seconds pass, and the thread's other events are still handled meanwhile.
QByteArray SyncthingPeer::get(const QString& path) const
{
    QNetworkAccessManager network;
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(m_guiPort).arg(path)));
    request.setRawHeader("X-API-Key", m_apiKey.toUtf8());
    QNetworkReply* reply = network.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer::singleShot(5000, &loop, &QEventLoop::quit);
    loop.exec();
    // A timeout and an HTTP error status give an empty body too.
    const QByteArray body = reply->isFinished() && reply->error() == QNetworkReply::NoError ? reply->readAll() : "";
    reply->abort();
    reply->deleteLater();
    return body;
}

bool SyncthingPeer::connectedTo(const SyncthingPeer& other) const
{
    // An empty or unparsable answer needs no check of its own: each missing step yields an empty
    // object and toBool then gives false, so false means not connected or not answering.
    const QJsonObject connections = QJsonDocument::fromJson(get(QStringLiteral("/rest/system/connections")))
                                        .object()
                                        .value(u"connections")
                                        .toObject();
    return connections.value(other.m_deviceId).toObject().value(u"connected").toBool();
}

} // namespace klb
