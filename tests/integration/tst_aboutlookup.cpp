/*
 * Opens the about screen with the real UpgradeUtil lookup pointed at a small HTTP server on
 * loopback, and checks whether an update dialog follows. init() sets up the navigator with its
 * routes before each row. The test then starts the server, stores a lookup for its port in
 * m_latest and only then opens the page, which gets that lookup as it is built. Replies come
 * through the same event loop as the screen, so the test has to wait with calls that keep it
 * running.
 */
#include "aboutpage.h"
#include "dialogoverlay.h"
#include "fakes.h"
#include "myapp.h"
#include "navigator.h"
#include "upgradeutil.h"

#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

using namespace klb;
using namespace klb::test;

// The about screen over the shipped update lookup.
class TestAboutLookup final : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_nav = std::make_unique<Navigator>(&MyApp::theme);
        m_nav->addRoute(QStringLiteral("/"), [](Navigator&) -> QWidget* { return new QWidget; });
        // Reads m_latest when the page is built, not here, where it may still be unset or left
        // from the row before.
        m_nav->addRoute(QStringLiteral("/about_page"), [this](Navigator& nav) -> QWidget* {
            return new AboutPage(nav, m_metadata, m_urls, m_latest, {});
        });
        m_nav->pushNamed(QStringLiteral("/"));
        m_nav->resize(400, 700);
        m_nav->show();
    }
    void cleanup() { m_nav.reset(); }

    // The shipped lookup against a server on loopback.
    void realLookup_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QString>("prompt");
        // 1.0.2 is older than the running 1.0.3 and still prompts: a different version is enough.
        QTest::newRow("older published") << QByteArray(R"({"version":"v1.0.2"})") << "有最新版本 v1.0.2";
        QTest::newRow("same") << QByteArray(R"({"version":"v1.0.3"})") << "";
        // The empty document stands for a server that is down, not for an empty reply.
        QTest::newRow("server down") << QByteArray() << "";
    }
    void realLookup()
    {
        QFETCH(QByteArray, document);
        QFETCH(QString, prompt);
        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost));
        // Read before the close below, after which serverPort() would give 0.
        const quint16 port = server.serverPort();
        if (document.isEmpty())
            server.close(); // nothing listens there now
        connect(&server, &QTcpServer::newConnection, &server, [&server, document] {
            QTcpSocket* socket = server.nextPendingConnection();
            connect(socket, &QTcpSocket::readyRead, socket, [socket, document] {
                if (!socket->readAll().contains("\r\n\r\n"))
                    return;
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                              QByteArray::number(document.size()) + "\r\nConnection: close\r\n\r\n" + document);
                // Closes only after the queued reply has been sent.
                socket->disconnectFromHost();
            });
        });
        m_latest = [port] {
            UpgradeUtil::Options options;
            options.baseUrl = QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port));
            return UpgradeUtil::getLatestVersion(options);
        };
        AboutPage* page = openPage();
        QTRY_COMPARE(page->version(), QStringLiteral("1.0.3"));
        if (prompt.isEmpty()) {
            // A dialog that must not appear cannot be polled for, so the lookup gets 300 ms to
            // raise one.
            QTest::qWait(300);
            QVERIFY(!m_nav->currentDialog());
        } else {
            QTRY_VERIFY(m_nav->currentDialog());
            QCOMPARE(m_nav->currentDialog()->message(), prompt);
        }
    }

private:
    AboutPage* openPage()
    {
        m_nav->pushNamed(QStringLiteral("/about_page"));
        return qobject_cast<AboutPage*>(m_nav->currentScreen());
    }

    // The page is expected to show this without the +9, and the "same" row to match it despite its
    // v.
    FixedMetadata m_metadata{QStringLiteral("1.0.3+9")};
    NoUrls m_urls;
    std::function<QFuture<QString>()> m_latest;
    // Declared last, so destroyed first, before the members its pages were given.
    std::unique_ptr<Navigator> m_nav;
};

QTEST_MAIN(TestAboutLookup)
#include "tst_aboutlookup.moc"
