// The real binary with its standard output where a careless shell puts it: into a pipe whose
// reader went away (`koulingban | head -c1` once head has its byte) and into one nobody drains.
// The lines it prints at each drawing cost lines, never a knock, the window or the process.
#include "e2etest.h"

#include <QProcess>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <memory>
#include <sys/prctl.h>
#include <unistd.h>

using namespace klb;

namespace {

// Both ends of a pipe, closed with the test function.
struct Pipe {
    int read = -1;
    int write = -1;
    Pipe()
    {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) == 0) {
            read = fds[0];
            write = fds[1];
        }
    }
    ~Pipe()
    {
        closeRead();
        if (write >= 0)
            ::close(write);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    void closeRead()
    {
        if (read >= 0)
            ::close(std::exchange(read, -1));
    }
    // Fills it to the last byte, as a reader that stopped long ago would have left it.
    bool fill() const
    {
        const int flags = ::fcntl(write, F_GETFL);
        if (::fcntl(write, F_SETFL, flags | O_NONBLOCK) != 0)
            return false;
        static const QByteArray chunk(4096, 'x');
        qint64 filled = 0;
        for (;;) {
            const ssize_t n = ::write(write, chunk.constData(), std::size_t(chunk.size()));
            if (n <= 0)
                break;
            filled += n;
        }
        // The app gets the pipe as a blocking one, as a shell hands it over.
        return errno == EAGAIN && filled > 0 && ::fcntl(write, F_SETFL, flags) == 0;
    }
};

} // namespace

class TestConsole final : public E2eTest {
    Q_OBJECT

public:
    using E2eTest::E2eTest;

private slots:
    void closedOrFullStdout_data();
    void closedOrFullStdout();
    void cleanup();

private:
    std::unique_ptr<QProcess> m_app;
};

void TestConsole::cleanup()
{
    if (m_app && m_app->state() != QProcess::NotRunning) {
        m_app->kill();
        m_app->waitForFinished(5000);
    }
    m_app.reset();
}

void TestConsole::closedOrFullStdout_data()
{
    QTest::addColumn<bool>("readerGone");
    QTest::newRow("the reader went away") << true;
    QTest::newRow("nobody drains it") << false;
}

void TestConsole::closedOrFullStdout()
{
    QFETCH(bool, readerGone);
    Pipe out;
    QVERIFY(out.read >= 0);
    if (readerGone)
        out.closeRead();
    else
        QVERIFY2(out.fill(), "cannot fill the pipe");

    m_app = std::make_unique<QProcess>();
    m_app->setProcessEnvironment(m_desk.environment());
    const int stdoutEnd = out.write;
    m_app->setChildProcessModifier([stdoutEnd] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        // SIGPIPE as a shell leaves it: the default, which ends the process.
        ::signal(SIGPIPE, SIG_DFL);
        ::dup2(stdoutEnd, STDOUT_FILENO);
    });
    m_app->start(QStringLiteral(KLB_APP), {});
    QVERIFY(m_app->waitForStarted(5000));

    QPoint block;
    const WId window = openWindow(m_app.get(), &block);
    QVERIFY2(window, "no window appeared");
    QVERIFY(m_desk.waitForCount(window, 0));
    // Each knock draws the bob, a line a frame: far more than a full pipe takes.
    for (qint64 count = 1; count <= 5; ++count) {
        m_desk.click(block, 1, 0);
        QVERIFY2(m_desk.waitForCount(window, count), qPrintable(QStringLiteral("knock %1 not shown").arg(count)));
        QTRY_COMPARE(m_desk.storedCredit(), count);
    }
    QCOMPARE(m_app->state(), QProcess::Running);
    quit(m_app.get());
    QCOMPARE(m_desk.storedCredit(), 5);
}

int main(int argc, char* argv[])
{
    return E2eTest::exec<TestConsole>(argc, argv);
}

#include "tst_console.moc"
