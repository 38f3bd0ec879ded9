#include "singleinstance.h"

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <pwd.h>
#include <unistd.h>

using namespace klb;

// The single instance's local socket as other processes see it, of this user and of another one
// (nobody, through setpriv, when the test runs as root).
class TestSingleInstance final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void connectionIsHeardFromThisUserOnly_data();
    void connectionIsHeardFromThisUserOnly();
    void runningCopyIsTrustedFromThisUserOnly_data();
    void runningCopyIsTrustedFromThisUserOnly();
    void cleanup();

private:
    // The peer, run as nobody when asked; null (having skipped) when that cannot be done here.
    std::unique_ptr<QProcess> startPeer(bool otherUser, const QString& mode, const QString& name);

    QTemporaryDir m_bin;
    QString m_peer;
    std::vector<std::unique_ptr<QProcess>> m_running;
};

void TestSingleInstance::initTestCase()
{
    // A copy nobody can reach and run: the build tree may not be.
    QVERIFY(m_bin.isValid());
    m_peer = m_bin.filePath(QStringLiteral("instance_peer"));
    QVERIFY(QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/instance_peer"), m_peer));
    const auto all = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                     QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
    QVERIFY(QFile::setPermissions(m_bin.path(), all));
    QVERIFY(QFile::setPermissions(m_peer, all));
}

void TestSingleInstance::cleanup()
{
    for (const auto& process : m_running) {
        process->kill();
        process->waitForFinished();
    }
    m_running.clear();
}

std::unique_ptr<QProcess> TestSingleInstance::startPeer(bool otherUser, const QString& mode, const QString& name)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (!otherUser) {
        process->start(m_peer, {mode, name});
        return process;
    }
    const passwd* nobody = ::getpwnam("nobody");
    if (::geteuid() != 0 || !nobody || QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        return nullptr;
    const QString id = QString::number(nobody->pw_uid);
    process->start(QStringLiteral("setpriv"),
                   {QStringLiteral("--reuid=") + id, QStringLiteral("--regid=") + id, QStringLiteral("--clear-groups"),
                    QStringLiteral("--"), m_peer, mode, name});
    return process;
}

void TestSingleInstance::connectionIsHeardFromThisUserOnly_data()
{
    QTest::addColumn<bool>("otherUser");
    QTest::addColumn<int>("activations");
    QTest::newRow("this user") << false << 2;
    QTest::newRow("another user") << true << 1;
}

// The peer's connection, then one of this user's: only the ones of this user raise the window.
void TestSingleInstance::connectionIsHeardFromThisUserOnly()
{
    QFETCH(bool, otherUser);
    QFETCH(int, activations);
    QTemporaryDir data;
    SingleInstance instance(data.path());
    QSignalSpy raised(&instance, &SingleInstance::activationRequested);
    QVERIFY(instance.claim());

    auto peer = startPeer(otherUser, QStringLiteral("connect"), SingleInstance::serverName(data.path()));
    if (!peer)
        QSKIP("needs root and setpriv to connect as another user");
    QVERIFY(peer->waitForFinished(5000));
    QCOMPARE(peer->exitCode(), 0);
    QVERIFY2(peer->readAllStandardOutput().contains("connected"), "the peer never reached the socket");

    auto own = startPeer(false, QStringLiteral("connect"), SingleInstance::serverName(data.path()));
    QVERIFY(own->waitForFinished(5000));
    QCOMPARE(own->exitCode(), 0);
    QTRY_COMPARE(raised.count(), activations);
    // And no late one.
    QTest::qWait(200);
    QCOMPARE(raised.count(), activations);
}

void TestSingleInstance::runningCopyIsTrustedFromThisUserOnly_data()
{
    QTest::addColumn<bool>("otherUser");
    QTest::addColumn<bool>("runs");
    QTest::newRow("this user's copy: give way") << false << false;
    QTest::newRow("another user holds the name: run") << true << true;
}

// Without a data directory the socket alone decides; a name taken by another user decides nothing.
void TestSingleInstance::runningCopyIsTrustedFromThisUserOnly()
{
    QFETCH(bool, otherUser);
    QFETCH(bool, runs);
    auto peer = startPeer(otherUser, QStringLiteral("listen"), SingleInstance::serverName(QString()));
    if (!peer)
        QSKIP("needs root and setpriv to listen as another user");
    QVERIFY(peer->waitForReadyRead(5000));
    QVERIFY(peer->readLine().startsWith("listening"));

    SingleInstance instance{QString()};
    QCOMPARE(instance.claim(), runs);
    if (!runs) {
        QByteArray said;
        QTRY_VERIFY2((said += peer->readAllStandardOutput()).contains("asked"), said.constData());
    }
    m_running.push_back(std::move(peer));
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
