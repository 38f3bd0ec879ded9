#include "consolecapture.h"
#include "upgradeutil.h"

#include <QEventLoop>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <memory>

using namespace std::chrono_literals;

namespace {

// The path a lookup is expected to add to its base URL. Routes are keyed by prefix plus this, so a
// lookup that asks for anything else gets the server's 404.
const QByteArray configPath = "/api/app/qv/config/config.json";

// One canned answer of the test server.
struct Route {
    // Steady against Stall tells an inactivity timeout from a limit on the whole transfer: Steady
    // takes longer in total than the timeout set in pace(), yet is never quiet for that long.
    enum class Pace {
        AtOnce, // the whole answer in one write
        Steady, // chunked, one small part every 100 ms for about a second
        Stall,  // headers and half the body, then nothing
        Silent, // reads the request and never answers
    };
    // The tests fill these members by position, as in Route{200, type, body, location, pace}, so
    // their order must stay as it is.
    int status = 200;
    // Empty leaves the Content-Type header out altogether.
    QByteArray contentType = "application/json";
    QByteArray body;
    // Empty sends no Location header; the redirect cases put an absolute URL here.
    QByteArray location;
    Pace pace = Pace::AtOnce;
};

// A one-request-per-connection HTTP/1.1 server on 127.0.0.1, with or without TLS.
class TestServer final {
public:
    // A null configuration gives a plain TCP server. The configuration is copied into the
    // QSslServer, so the caller's object need not outlive this call.
    explicit TestServer(const QSslConfiguration* tls)
    {
        if (tls) {
            auto* server = new QSslServer;
            server->setSslConfiguration(*tls);
            m_server.reset(server);
        } else {
            m_server.reset(new QTcpServer);
        }
        // QSslServer queues a connection only once its handshake is done, and says so with this signal alone.
        QObject::connect(m_server.get(), &QTcpServer::pendingConnectionAvailable, m_server.get(), [this] {
            // Drained in a loop, since more than one connection may be waiting when the signal is
            // handled.
            while (QTcpSocket* socket = m_server->nextPendingConnection())
                accept(socket);
        });
    }

    // No port is given, so the system picks a free one; port() has a meaning only after this
    // succeeded.
    bool listen() { return m_server->listen(QHostAddress::LocalHost); }
    quint16 port() const { return m_server->serverPort(); }

    // Looked up by the exact path of the request line, at the moment the request is complete. A
    // route must therefore be in place before the lookup starts.
    QHash<QByteArray, Route> routes;
    QList<QByteArray> requests; // each request's head, as received

private:
    // Collects one request head and answers it once. The socket deletes itself on disconnect, and
    // the handlers and timer tied to it go with it.
    void accept(QTcpSocket* socket)
    {
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        // Shared because onData exists twice: the copy held by the connection and the one called
        // directly below. Both must add to the same buffer.
        auto received = std::make_shared<QByteArray>();
        const auto onData = [this, socket, received] {
            // Once the blank line has been seen the request is answered; whatever arrives later on
            // this connection is ignored.
            if (received->contains("\r\n\r\n"))
                return;
            *received += socket->readAll();
            // A head may come in several pieces, so nothing happens until the blank line that ends
            // it is in the buffer.
            const qsizetype end = received->indexOf("\r\n\r\n");
            if (end >= 0) {
                requests.append(received->left(end));
                // "GET /case1/api/app/qv/config/config.json HTTP/1.1" split at spaces has the path
                // at index 1. For a line without spaces value(1) is empty, which ends in the 404
                // answer.
                answer(socket, received->left(received->indexOf("\r\n")).split(' ').value(1));
            }
        };
        QObject::connect(socket, &QTcpSocket::readyRead, socket, onData);
        // The request may have arrived together with the end of the handshake.
        onData();
    }

    void answer(QTcpSocket* socket, const QByteArray& path)
    {
        Route route;
        // An unknown path is answered rather than left hanging, so a wrong URL fails at once and
        // not by timeout.
        if (routes.contains(path)) {
            route = routes.value(path);
        } else {
            route.status = 404;
            route.contentType = "text/plain";
            route.body = "not here";
        }
        // The connection stays open without a byte sent, so it is up to the client to give up.
        if (route.pace == Route::Pace::Silent)
            return;

        QByteArray head = "HTTP/1.1 " + QByteArray::number(route.status) + (route.status < 300 ? " OK" : " Other") +
                          "\r\nConnection: close\r\n";
        if (!route.contentType.isEmpty())
            head += "Content-Type: " + route.contentType + "\r\n";
        if (!route.location.isEmpty())
            head += "Location: " + route.location + "\r\n";

        if (route.pace == Route::Pace::Steady) {
            // The head goes out at once, and the first part of the body follows 100 ms later.
            socket->write(head + "Transfer-Encoding: chunked\r\n\r\n");
            constexpr int parts = 10;
            auto sent = std::make_shared<int>(0);
            // Child of the socket, so a client that hangs up early takes the timer with it and no
            // tick writes to a deleted socket.
            auto* timer = new QTimer(socket);
            QObject::connect(timer, &QTimer::timeout, socket, [socket, timer, sent, body = route.body] {
                // Rounded up so that ten parts cover the whole body: the 46 bytes used in pace()
                // give (46 + 9) / 10 = 5, which makes nine parts of 5 bytes and a last one of 1.
                const qsizetype size = (body.size() + parts - 1) / parts;
                const QByteArray part = body.mid(*sent * size, size);
                // A chunk of size zero marks the end of a chunked body. With fewer bytes than
                // parts the later ticks have nothing left, and writing their empty part would end
                // the answer early.
                if (!part.isEmpty())
                    socket->write(QByteArray::number(part.size(), 16) + "\r\n" + part + "\r\n");
                // The tenth tick, about a second after the head, sends the closing zero chunk and
                // hangs up.
                if (++*sent == parts) {
                    timer->stop();
                    socket->write("0\r\n\r\n");
                    socket->disconnectFromHost();
                }
            });
            timer->start(100);
            return;
        }

        // States the full size even for Stall, so the client knows that half of the body is still
        // to come and keeps waiting.
        head += "Content-Length: " + QByteArray::number(route.body.size()) + "\r\n\r\n";
        if (route.pace == Route::Pace::Stall) {
            socket->write(head + route.body.left(route.body.size() / 2));
            return;
        }
        socket->write(head + route.body);
        // Closes only after the pending data has been written, so the answer is not cut short.
        socket->disconnectFromHost();
    }

    std::unique_ptr<QTcpServer> m_server;
};

} // namespace

// Qt Test runs initTestCase() once, and init() and cleanup() around every data row. Routes pile up
// on the servers over the run, which is why cases keep to prefixes of their own.
class TestUpgradeUtil final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void answers_data();
    void answers();
    void redirects_data();
    void redirects();
    void untrustedCertificateFails();
    void pace_data();
    void pace();
    void bodyLimit_data();
    void bodyLimit();
    void requestCarriesNothingOfOurOwn();

private:
    QString lookUp(const klb::UpgradeUtil::Options& options);
    klb::UpgradeUtil::Options options(const QByteArray& prefix) const;
    // A new path for each call, "/case1", "/case2" and so on, so that no case can be answered by a
    // route left from an earlier one.
    QByteArray nextPrefix() { return "/case" + QByteArray::number(++m_cases); }
    QString tlsUrl(const QByteArray& path) const
    {
        return QStringLiteral("https://127.0.0.1:%1%2").arg(m_tls->port()).arg(QString::fromLatin1(path));
    }
    bool makeCertificates(QSslConfiguration& serverSide);

    QTemporaryDir m_dir;
    // The CA that signed the server's certificate; options() makes the client trust it.
    QSslCertificate m_ca;
    std::unique_ptr<TestServer> m_tls;
    std::unique_ptr<TestServer> m_plain;
    quint16 m_closedPort = 0;
    int m_cases = 0;
    // Declared before m_capture, which is given its address: members are destroyed in reverse
    // order, so the list outlives the capture.
    QStringList m_lines;
    klb::test::ConsoleCapture m_capture;
    // Set by lookUp() before it runs any events: true means the future had already finished when
    // getLatestVersion() returned.
    bool m_completedInsideCall = false;
};

// Runs the tool in dir, so file names in the arguments can be relative. A tool that is missing,
// takes over 30 seconds, crashes or exits non-zero gives false and a warning with its output.
static bool openssl(const QString& dir, const QStringList& arguments)
{
    QProcess process;
    process.setWorkingDirectory(dir);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QStringLiteral("openssl"), arguments);
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning().noquote() << "openssl" << arguments.join(u' ') << "failed:" << process.errorString()
                             << process.readAll();
        return false;
    }
    return true;
}

// Makes the CA first, then the server's key and signing request, then the certificate signed by
// that CA; each step reads files of the ones before. serverSide is changed only when everything
// loaded.
bool TestUpgradeUtil::makeCertificates(QSslConfiguration& serverSide)
{
    const QString dir = m_dir.path();
    QFile config(m_dir.filePath(QStringLiteral("openssl.cnf")));
    QFile extensions(m_dir.filePath(QStringLiteral("server.ext")));
    if (!config.open(QIODevice::WriteOnly) || !extensions.open(QIODevice::WriteOnly))
        return false;
    // A minimal configuration of our own keeps the machine's openssl.cnf out of the result. The
    // name section can be empty because -subj supplies the name.
    config.write("[req]\ndistinguished_name = dn\n[dn]\n");
    // Closed before openssl runs, so that the text is really on disk when it reads the file.
    config.close();
    extensions.write("subjectAltName = IP:127.0.0.1, DNS:localhost\nbasicConstraints = CA:FALSE\n"
                     "keyUsage = critical, digitalSignature\nextendedKeyUsage = serverAuth\n");
    extensions.close();

    // With -nodes the keys are written without a passphrase, so neither the signing step nor
    // QSslKey needs one.
    const QStringList ecKey = {QStringLiteral("-newkey"), QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                               QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes")};
    if (!openssl(dir, QStringList{"req", "-config", "openssl.cnf", "-x509", "-days", "2", "-subj", "/CN=klb test CA",
                                  "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                                  "keyUsage=critical,keyCertSign,cRLSign", "-keyout", "ca.key", "-out", "ca.crt"} +
                          ecKey) ||
        !openssl(dir, QStringList{"req", "-config", "openssl.cnf", "-new", "-subj", "/CN=127.0.0.1", "-keyout",
                                  "server.key", "-out", "server.csr"} +
                          ecKey) ||
        !openssl(dir, {"x509", "-req", "-in", "server.csr", "-CA", "ca.crt", "-CAkey", "ca.key", "-set_serial", "2",
                       "-days", "2", "-extfile", "server.ext", "-out", "server.crt"}))
        return false;

    // An unreadable file gives empty bytes, hence a null certificate or key, which the check below
    // catches.
    const auto read = [this](const char* name) {
        QFile file(m_dir.filePath(QString::fromLatin1(name)));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    m_ca = QSslCertificate(read("ca.crt"));
    const QSslCertificate certificate(read("server.crt"));
    const QSslKey key(read("server.key"), QSsl::Ec);
    if (m_ca.isNull() || certificate.isNull() || key.isNull())
        return false;
    serverSide = QSslConfiguration::defaultConfiguration();
    serverSide.setLocalCertificate(certificate);
    serverSide.setPrivateKey(key);
    // The server asks its clients for no certificate; the client's check of the server is not
    // affected.
    serverSide.setPeerVerifyMode(QSslSocket::VerifyNone);
    return true;
}

void TestUpgradeUtil::initTestCase()
{
    QVERIFY(QSslSocket::supportsSsl());
    QVERIFY(m_dir.isValid());
    QSslConfiguration serverSide;
    QVERIFY2(makeCertificates(serverSide), "could not make the test certificates with openssl");

    m_tls = std::make_unique<TestServer>(&serverSide);
    m_plain = std::make_unique<TestServer>(nullptr);
    QVERIFY(m_tls->listen());
    QVERIFY(m_plain->listen());

    // Borrows a free port and gives it back when this function returns, so a connection to it
    // should be refused. Both test servers are already listening, so it cannot be one of theirs.
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    m_closedPort = closed.serverPort();
}

void TestUpgradeUtil::init()
{
    // Requests are counted per case, so they start from none; the routes stay.
    m_tls->requests.clear();
    m_capture.into(&m_lines);
}

void TestUpgradeUtil::cleanup()
{
    m_capture.release();
}

klb::UpgradeUtil::Options TestUpgradeUtil::options(const QByteArray& prefix) const
{
    klb::UpgradeUtil::Options options;
    options.baseUrl = QUrl(tlsUrl(prefix));
    // Replaces the list of trusted authorities, leaving the test CA as the only one.
    options.ssl.setCaCertificates({m_ca});
    // Shorter than the 5 seconds lookUp() waits, so a stuck exchange ends as a failed lookup and
    // not as one that never completed.
    options.inactivityTimeout = 3s;
    return options;
}

// Waits for the lookup with an event loop and returns its version, or a marker text after 5
// seconds.
QString TestUpgradeUtil::lookUp(const klb::UpgradeUtil::Options& options)
{
    struct Outcome {
        bool done = false;
        QString version;
        QEventLoop loop;
    };
    // Shared with the continuation, which may still run after this function has given up waiting
    // and would otherwise write to a dead stack frame.
    auto outcome = std::make_shared<Outcome>();
    QFuture<QString> future = klb::UpgradeUtil::getLatestVersion(options);
    m_completedInsideCall = future.isFinished();
    future.then(this, [outcome](const QString& version) {
        outcome->version = version;
        outcome->done = true;
        outcome->loop.quit();
    });
    // A real event loop rather than qWaitFor(), whose naps would slow every exchange with the in-process server.
    QTimer::singleShot(5000, &outcome->loop, &QEventLoop::quit);
    // A quit() before exec() has no effect, so entering the loop after the result is in would sit
    // out the full 5 seconds.
    if (!outcome->done)
        outcome->loop.exec();
    // The marker equals neither a version nor the empty string of a failure, so the comparison
    // fails and shows it.
    if (!outcome->done)
        return QStringLiteral("<never completed>");
    // A late second report would show up here.
    QTest::qWait(20);
    return outcome->version;
}

// Every outcome must be exactly one of: a version and silence, or "" and one line saying why.
#define KLB_VERIFY_OUTCOME(actual, expected)                                                                           \
    do {                                                                                                               \
        QVERIFY(!m_completedInsideCall);                                                                               \
        const QString actualVersion = (actual);                                                                        \
        QVERIFY2(actualVersion == (expected),                                                                          \
                 qPrintable(u'"' + actualVersion + u'"' + u' ' + m_lines.join(QLatin1String(" | "))));                 \
        QCOMPARE(m_lines.size(), (expected).isEmpty() ? 1 : 0);                                                        \
        if (!m_lines.isEmpty())                                                                                        \
            QVERIFY2(m_lines.first().startsWith(QLatin1String("latest version lookup failed: ")),                      \
                     qPrintable(m_lines.first()));                                                                     \
    } while (false)

enum class Where { Served, ClosedPort, UnknownScheme };

void TestUpgradeUtil::answers_data()
{
    QTest::addColumn<Where>("where");
    QTest::addColumn<QByteArray>("baseSuffix");
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("contentType");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QString>("expected");

    const QByteArray json = "application/json";
    // Streams its values in the order of the columns above; the two must change together.
    const auto served = [&](const char* tag, const QByteArray& type, const QByteArray& body, const char* expected,
                            int status = 200, const QByteArray& suffix = {}) {
        QTest::newRow(tag) << Where::Served << suffix << status << type << body << QString::fromUtf8(expected);
    };
    served("v prefix", json, R"({"version":"v1.0.3"})", "1.0.3");
    served("plain", json, R"({"version":"1.0.3","notes":"x"})", "1.0.3");
    // With the base "/caseN/" the request must still be for "/caseN/api/...", without a doubled
    // slash, or the route is not found.
    served("trailing slash on base", json, R"({"version":"1.0.3"})", "1.0.3", 200, "/");
    served("text/plain", "text/plain", R"({"version":"1.0.3"})", "");
    served("no content type", "", R"({"version":"1.0.3"})", "");
    served("charset parameter", "application/json; charset=utf-8", R"({"version":"1.0.3"})", "1.0.3");
    served("media type case", "Application/JSON", R"({"version":"1.0.3"})", "1.0.3");
    served("text/json", "text/json", R"({"version":"1.0.3"})", "1.0.3");
    served("+json suffix", "application/vnd.x+json", R"({"version":"1.0.3"})", "1.0.3");
    served("json lookalike", "application/jsonp", R"({"version":"1.0.3"})", "");
    // Each lower-case v goes, not just a leading one: "dev-v2" loses two and becomes "de-2".
    served("every lower-case v", json, R"({"version":"dev-v2"})", "de-2");
    served("upper-case V stays", json, R"({"version":"V2.0"})", "V2.0");
    served("integer", json, R"({"version":2})", "2");
    served("fraction", json, R"({"version":1.5})", "1.5");
    served("boolean", json, R"({"version":true})", "true");
    // A value that is not a string comes back as compact JSON, and the v is removed from that text
    // too, so "tag":"v" turns into "tag":"".
    served("object", json, R"({"version":{"major":3, "tag":"v"}})", R"({"major":3,"tag":""})");
    served("no version member", json, R"({"other":"1.0"})", "null");
    served("null", json, R"({"version":null})", "null");
    served("404", json, R"({"version":"1.0.3"})", "", 404);
    served("500", json, R"({"version":"1.0.3"})", "", 500);
    served("empty body", json, "", "");
    served("array", json, R"([{"version":"1.0.3"}])", "");
    served("top-level string", json, R"("1.0.3")", "");
    served("garbage", json, "<html>version 1.0.3</html>", "");
    served("truncated", json, R"({"version":"1.0.3")", "");
    // The null QString compares equal to "", so this row expects a failure with one console line.
    QTest::newRow("closed port") << Where::ClosedPort << QByteArray() << 0 << QByteArray() << QByteArray() << QString();
    QTest::newRow("unknown scheme") << Where::UnknownScheme << QByteArray() << 0 << QByteArray() << QByteArray()
                                    << QString();
}

void TestUpgradeUtil::answers()
{
    QFETCH(Where, where);
    QFETCH(QByteArray, baseSuffix);
    QFETCH(int, status);
    QFETCH(QByteArray, contentType);
    QFETCH(QByteArray, body);
    QFETCH(QString, expected);

    const QByteArray prefix = nextPrefix();
    m_tls->routes.insert(prefix + configPath, Route{status, contentType, body, {}, Route::Pace::AtOnce});
    klb::UpgradeUtil::Options options = this->options(prefix + baseSuffix);
    if (where == Where::ClosedPort)
        options.baseUrl.setPort(m_closedPort);
    else if (where == Where::UnknownScheme)
        options.baseUrl.setScheme(QStringLiteral("klb-nowhere"));

    // Done ahead of the macro, whose first check reads the m_completedInsideCall that this call
    // sets.
    const QString version = lookUp(options);
    KLB_VERIFY_OUTCOME(version, expected);
    if (where == Where::Served)
        QCOMPARE(m_tls->requests.size(), 1);
}

// Five redirects are the most that may be followed: hop0 to hop4 redirect and hop5 answers.
void TestUpgradeUtil::redirects_data()
{
    QTest::addColumn<int>("hops");
    QTest::addColumn<bool>("toPlainHttp");
    QTest::addColumn<QString>("expected");

    QTest::newRow("5 redirects") << 5 << false << QStringLiteral("4.5.6");
    QTest::newRow("6 redirects") << 6 << false << QString();
    QTest::newRow("https to http") << 1 << true << QString();
    // Shows the http target really answers, so the row above fails for the downgrade alone.
    QTest::newRow("http target itself") << 0 << true << QStringLiteral("4.5.6");
}

void TestUpgradeUtil::redirects()
{
    QFETCH(int, hops);
    QFETCH(bool, toPlainHttp);
    QFETCH(QString, expected);

    const QByteArray prefix = nextPrefix();
    const auto hopPath = [&](int hop) { return prefix + "/hop" + QByteArray::number(hop); };
    const Route answer{200, "application/json", R"({"version":"v4.5.6"})", {}, Route::Pace::AtOnce};
    // Each hop redirects to the next, and only the last one can leave TLS. For "https to http",
    // hop0 on the TLS server points to hop1 on the plain one; with no hops the loop adds nothing
    // and the plain server holds hop0 itself.
    for (int hop = 0; hop < hops; ++hop) {
        const bool last = hop == hops - 1;
        const QByteArray target = last && toPlainHttp
                                      ? "http://127.0.0.1:" + QByteArray::number(m_plain->port()) + hopPath(hop + 1)
                                      : tlsUrl(hopPath(hop + 1)).toLatin1();
        // Redirect pages carry a body of their own, which must not end up in the answer.
        m_tls->routes.insert(hopPath(hop) + configPath,
                             Route{302, "text/html", "<a>moved</a>", target + configPath, Route::Pace::AtOnce});
    }
    (toPlainHttp ? m_plain : m_tls)->routes.insert(hopPath(hops) + configPath, answer);

    klb::UpgradeUtil::Options options = this->options(hopPath(0));
    if (toPlainHttp && hops == 0)
        options.baseUrl =
            QUrl(QStringLiteral("http://127.0.0.1:%1").arg(m_plain->port()) + QString::fromLatin1(hopPath(0)));

    KLB_VERIFY_OUTCOME(lookUp(options), expected);
}

void TestUpgradeUtil::untrustedCertificateFails()
{
    const QByteArray prefix = nextPrefix();
    m_tls->routes.insert(prefix + configPath, Route{200, "application/json", R"({"version":"1.0.3"})", {}, {}});
    klb::UpgradeUtil::Options options = this->options(prefix);
    // The default configuration does not know the test CA, so the handshake must fail even though
    // the route would give a good answer.
    options.ssl = QSslConfiguration::defaultConfiguration();

    KLB_VERIFY_OUTCOME(lookUp(options), QString());
    // The connection has to end before any request is sent.
    QVERIFY(m_tls->requests.isEmpty());
}

void TestUpgradeUtil::pace_data()
{
    QTest::addColumn<Route::Pace>("pace");
    QTest::addColumn<QString>("expected");

    QTest::newRow("steady parts within the timeout") << Route::Pace::Steady << QStringLiteral("2.0.0");
    QTest::newRow("body stalls") << Route::Pace::Stall << QString();
    QTest::newRow("no answer at all") << Route::Pace::Silent << QString();
}

void TestUpgradeUtil::pace()
{
    QFETCH(Route::Pace, pace);
    QFETCH(QString, expected);

    const QByteArray prefix = nextPrefix();
    m_tls->routes.insert(prefix + configPath,
                         Route{200, "application/json", R"({ "version" : "v2.0.0", "channel" : "stable" })", {}, pace});
    klb::UpgradeUtil::Options options = this->options(prefix);
    // Steady sends for about a second with gaps of 100 ms, so it succeeds only if the timeout
    // starts again whenever data arrives. Stall and Silent stay quiet past 300 ms and must fail.
    options.inactivityTimeout = 300ms;

    KLB_VERIFY_OUTCOME(lookUp(options), expected);
}

void TestUpgradeUtil::bodyLimit_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("expected");

    // Taken from the default options, so the rows follow the limit if it changes.
    const qint64 limit = klb::UpgradeUtil::Options().maxBodyBytes;
    QTest::newRow("at the limit") << limit << QStringLiteral("3.1");
    QTest::newRow("one byte over") << limit + 1 << QString();
    QTest::newRow("far over") << 16 * limit << QString();
}

void TestUpgradeUtil::bodyLimit()
{
    QFETCH(qint64, size);
    QFETCH(QString, expected);

    QByteArray body = R"({"version":"3.1","padding":")";
    // Pads to the exact size: the opening is 28 bytes and the end 2, so a size of 100 takes 70
    // x's. The body stays valid JSON with a version at any size, which leaves its length as the
    // only ground for refusal.
    body += QByteArray(size - body.size() - 2, 'x') + "\"}";
    QCOMPARE(body.size(), size);

    const QByteArray prefix = nextPrefix();
    m_tls->routes.insert(prefix + configPath, Route{200, "application/json", body, {}, Route::Pace::AtOnce});
    KLB_VERIFY_OUTCOME(lookUp(options(prefix)), expected);
}

void TestUpgradeUtil::requestCarriesNothingOfOurOwn()
{
    // Registered without a prefix, so the request line can be compared with a fixed text.
    m_tls->routes.insert(configPath, Route{200, "application/json", R"({"version":"7"})", {}, Route::Pace::AtOnce});
    KLB_VERIFY_OUTCOME(lookUp(options("/")), QStringLiteral("7"));

    QCOMPARE(m_tls->requests.size(), 1);
    // Splitting at the line feed leaves a carriage return on the lines, which trimmed() removes
    // below.
    const QList<QByteArray> lines = m_tls->requests.first().split('\n');
    QCOMPARE(lines.first().trimmed(), "GET " + configPath + " HTTP/1.1");
    // What Qt sends by itself; anything beyond it would be ours.
    const QList<QByteArray> allowed = {"host", "connection", "accept-encoding", "accept-language", "user-agent"};
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray name = lines[i].left(lines[i].indexOf(':')).trimmed().toLower();
        QVERIFY2(allowed.contains(name), lines[i].constData());
    }
}

// Creates a QCoreApplication only, so the test needs no display.
QTEST_GUILESS_MAIN(TestUpgradeUtil)
#include "tst_upgradeutil.moc"
