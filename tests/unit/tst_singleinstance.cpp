#include "consolecapture.h"
#include "singleinstance.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstring>
#include <memory>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

using namespace klb;
using klb::test::ConsoleCapture;

namespace {

sockaddr_un addressOf(const QString& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    const QByteArray bytes = QFile::encodeName(path);
    std::memcpy(address.sun_path, bytes.constData(), std::size_t(bytes.size()));
    return address;
}

// A raw connection of this process to path; -1 when none.
int connectTo(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    const sockaddr_un address = addressOf(path);
    if (fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return fd;
    if (fd >= 0)
        ::close(fd);
    return -1;
}

// Whether the running copy has answered on fd (taken it in, that is), without waiting.
bool answered(int fd)
{
    pollfd ready{.fd = fd, .events = POLLIN, .revents = 0};
    return ::poll(&ready, 1, 0) == 1;
}

} // namespace

// The single instance as other processes see it: peers of this user and of another one (nobody,
// through setpriv, when the test runs as root), lock files left in any state, a running copy that
// answers and one that does not, a flood of connections.
class TestSingleInstance final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void socketIsReachedByThisUserOnly_data();
    void socketIsReachedByThisUserOnly();
    void leftoversAreTakenOver_data();
    void leftoversAreTakenOver();
    void runningCopyAnswers();
    void silentHolderKeepsTheLock();
    void floodIsTakenInTurns();

private:
    // The peer, run as nobody when asked; null when that cannot be done here.
    std::unique_ptr<QProcess> startPeer(bool otherUser, const QString& mode, const QString& target);
    // Starts a peer that must first say line; null (having failed) when it does not.
    QProcess* startSaying(const QString& mode, const QString& target, const QByteArray& line);

    QTemporaryDir m_bin;
    QTemporaryDir m_runtime;
    QString m_peer;
    QStringList m_lines;
    ConsoleCapture m_capture;
    std::vector<std::unique_ptr<QProcess>> m_running;
};

void TestSingleInstance::initTestCase()
{
    // A copy nobody can reach and run: the build tree may not be.
    QVERIFY(m_bin.isValid() && m_runtime.isValid());
    m_peer = m_bin.filePath(QStringLiteral("instance_peer"));
    QVERIFY(QFile::copy(QCoreApplication::applicationDirPath() + QStringLiteral("/instance_peer"), m_peer));
    const auto all = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                     QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther;
    QVERIFY(QFile::setPermissions(m_bin.path(), all));
    QVERIFY(QFile::setPermissions(m_peer, all));
    // A runtime directory of this test's own, which anyone may enter: only the app's own
    // directory in it keeps others out.
    QVERIFY(QFile::setPermissions(m_runtime.path(), all));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
}

void TestSingleInstance::init()
{
    m_capture.into(&m_lines);
}

void TestSingleInstance::cleanup()
{
    m_capture.release();
    for (const auto& process : m_running) {
        process->kill();
        process->waitForFinished();
    }
    m_running.clear();
}

std::unique_ptr<QProcess> TestSingleInstance::startPeer(bool otherUser, const QString& mode, const QString& target)
{
    auto process = std::make_unique<QProcess>();
    process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (!otherUser) {
        process->start(m_peer, {mode, target});
        return process;
    }
    const passwd* nobody = ::getpwnam("nobody");
    if (::geteuid() != 0 || !nobody || QStandardPaths::findExecutable(QStringLiteral("setpriv")).isEmpty())
        return nullptr;
    const QString id = QString::number(nobody->pw_uid);
    process->start(QStringLiteral("setpriv"),
                   {QStringLiteral("--reuid=") + id, QStringLiteral("--regid=") + id, QStringLiteral("--clear-groups"),
                    QStringLiteral("--"), m_peer, mode, target});
    return process;
}

QProcess* TestSingleInstance::startSaying(const QString& mode, const QString& target, const QByteArray& line)
{
    m_running.push_back(startPeer(false, mode, target));
    QProcess* peer = m_running.back().get();
    if (!peer->waitForReadyRead(5000) || !peer->readLine().startsWith(line)) {
        qWarning("the peer did not say %s", line.constData());
        return nullptr;
    }
    return peer;
}

void TestSingleInstance::socketIsReachedByThisUserOnly_data()
{
    QTest::addColumn<bool>("otherUser");
    QTest::addColumn<int>("activations");
    QTest::newRow("this user") << false << 2;
    QTest::newRow("another user") << true << 1;
}

// The socket sits in a directory of this user's alone: another user cannot even connect (so can
// neither raise the window nor flood it), this user's connections raise it.
void TestSingleInstance::socketIsReachedByThisUserOnly()
{
    QFETCH(bool, otherUser);
    QFETCH(int, activations);
    QTemporaryDir data;
    SingleInstance instance(data.path());
    QSignalSpy raised(&instance, &SingleInstance::activationRequested);
    QVERIFY(instance.claim());
    const QString path = SingleInstance::socketPath(data.path());
    QVERIFY(path.startsWith(m_runtime.path() + QStringLiteral("/koulingban/")));

    auto peer = startPeer(otherUser, QStringLiteral("connect"), path);
    if (!peer)
        QSKIP("needs root and setpriv to connect as another user");
    // Answered from this thread's event loop, while the peer waits for it.
    QTRY_VERIFY(peer->state() == QProcess::NotRunning);
    QCOMPARE(peer->exitCode(), otherUser ? 1 : 0);
    QCOMPARE(peer->readAllStandardOutput().contains("answered"), !otherUser);

    auto own = startPeer(false, QStringLiteral("connect"), path);
    QTRY_VERIFY(own->state() == QProcess::NotRunning);
    QCOMPARE(own->exitCode(), 0);
    QTRY_COMPARE(raised.count(), activations);
    QCOMPARE(QFileInfo(QFileInfo(path).absolutePath()).permissions() &
                 (QFileDevice::ReadOther | QFileDevice::ExeOther | QFileDevice::ReadGroup | QFileDevice::ExeGroup),
             QFileDevice::Permissions());
}

void TestSingleInstance::leftoversAreTakenOver_data()
{
    QTest::addColumn<QByteArray>("lock");  // what instance.lock holds before the start
    QTest::addColumn<QString>("atSocket"); // what stands where the socket goes
    QTest::newRow("an empty lock file") << QByteArray() << QString();
    QTest::newRow("a garbled lock file") << QByteArray("\xff\x00garbled\n", 10) << QString();
    QTest::newRow("a dead copy's pid") << QByteArray("999999\nkoulingban\nhost\n") << QString();
    QTest::newRow("a live pid that holds nothing") << QByteArray::number(::getpid()) + "\n" << QString();
    QTest::newRow("a dead copy's socket") << QByteArray() << "socket";
    QTest::newRow("a file where the socket goes") << QByteArray() << "file";
    // Opened without waiting and refused: the lock beside the socket decides instead.
    QTest::newRow("a FIFO as the lock file") << QByteArray("fifo") << QString();
}

// Nothing holds the lock, so no copy runs, whatever was left behind: this start runs, and answers.
void TestSingleInstance::leftoversAreTakenOver()
{
    QFETCH(QByteArray, lock);
    QFETCH(QString, atSocket);
    QTemporaryDir data;
    const QString lockPath = data.filePath(QStringLiteral("instance.lock"));
    if (lock == "fifo") {
        QCOMPARE(::mkfifo(QFile::encodeName(lockPath).constData(), 0600), 0);
    } else {
        QFile file(lockPath);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(lock);
    }
    const QString path = SingleInstance::socketPath(data.path());
    if (atSocket == u"socket") {
        // Bound and closed without a listener, as a crashed copy leaves it.
        const int dead = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_un address = addressOf(path);
        QCOMPARE(::bind(dead, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
        ::close(dead);
        QVERIFY(QFileInfo::exists(path));
    } else if (atSocket == u"file") {
        QFile squat(path);
        QVERIFY(squat.open(QIODevice::WriteOnly));
    }

    SingleInstance instance(data.path());
    QSignalSpy raised(&instance, &SingleInstance::activationRequested);
    QVERIFY(instance.claim());
    QVERIFY2(!m_lines.join(u'\n').contains(QStringLiteral("already running")), qPrintable(m_lines.join(u'\n')));
    auto own = startPeer(false, QStringLiteral("connect"), path);
    QTRY_VERIFY(own->state() == QProcess::NotRunning);
    QVERIFY(own->readAllStandardOutput().contains("answered"));
    QTRY_COMPARE(raised.count(), 1);
}

// A copy that runs holds the lock and answers: the second start gives way and says so.
void TestSingleInstance::runningCopyAnswers()
{
    QTemporaryDir data;
    QProcess* running = startSaying(QStringLiteral("run"), data.path(), "running");
    QVERIFY(running);
    SingleInstance second(data.path());
    QVERIFY(!second.claim());
    QVERIFY(m_lines.contains(QStringLiteral("叩灵板 is already running; showing its window")));
    QByteArray said;
    QTRY_VERIFY2((said += running->readAllStandardOutput()).contains("asked"), said.constData());
}

// A live process holds the lock but nothing answers on the socket (a squatter, a copy that hangs):
// this start does not run beside it, and does not claim a window is shown either.
void TestSingleInstance::silentHolderKeepsTheLock()
{
    QTemporaryDir data;
    QVERIFY(startSaying(QStringLiteral("lock"), data.filePath(QStringLiteral("instance.lock")), "locked"));
    SingleInstance second(data.path());
    QVERIFY(!second.claim());
    const QString said = m_lines.join(u'\n');
    QVERIFY2(!said.contains(QStringLiteral("already running")), qPrintable(said));
    QVERIFY2(said.contains(QStringLiteral("does not answer")), qPrintable(said));
}

// Connections pour in faster than the window could take them: each wake-up takes a few, the rest
// wait for the next, and every one is answered in the end.
void TestSingleInstance::floodIsTakenInTurns()
{
    QTemporaryDir data;
    SingleInstance instance(data.path());
    QSignalSpy raised(&instance, &SingleInstance::activationRequested);
    QVERIFY(instance.claim());
    std::vector<int> flood;
    const auto closeAll = qScopeGuard([&flood] {
        for (int fd : flood)
            ::close(fd);
    });
    // As many as the listen queue holds.
    for (int i = 0; i < 2 * SingleInstance::acceptsPerWake; ++i) {
        const int fd = connectTo(SingleInstance::socketPath(data.path()));
        QVERIFY(fd >= 0);
        flood.push_back(fd);
    }
    QCoreApplication::processEvents();
    const auto taken = [&flood] { return std::count_if(flood.cbegin(), flood.cend(), answered); };
    QVERIFY2(taken() <= SingleInstance::acceptsPerWake, qPrintable(QString::number(taken())));
    QTRY_COMPARE(taken(), qsizetype(flood.size()));
    QVERIFY(raised.count() >= 1 && raised.count() <= 2);
}

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_singleinstance.moc"
