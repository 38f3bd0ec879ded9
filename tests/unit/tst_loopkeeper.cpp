#include "loopkeeper.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace klb;

namespace {

const QString Mantra = QStringLiteral("music/the_great_compassion_mantra.mp3");

// What the keeper's thread did, shared with it: it may outlive the keeper.
struct Probe {
    std::atomic<bool> started{false};
    std::atomic<bool> returned{false};
    std::atomic<int> kept{0};
    std::atomic<int> saidStuck{0};
};

} // namespace

// The chant's keeper stops with the app: a decode on its way is cancelled and waited for, and one
// held up in its file (a FIFO, a folder that does not answer) is left behind, never waited for
// without end, and hands nothing over once the keeper is gone.
class TestLoopKeeper final : public QObject {
    Q_OBJECT

private slots:
    void stopsWithTheApp_data()
    {
        QTest::addColumn<bool>("stuck");
        QTest::newRow("decoding: cancelled and waited for") << false;
        QTest::newRow("held up opening a FIFO: left behind") << true;
    }
    void stopsWithTheApp()
    {
        QFETCH(bool, stuck);
        QTemporaryDir dir;
        const QByteArray fifo = QFile::encodeName(dir.filePath(QStringLiteral("stuck")));
        QCOMPARE(::mkfifo(fifo.constData(), 0600), 0);
        auto probe = std::make_shared<Probe>();
        LoopKeeper::Keep keep = [probe, fifo, stuck](const QString&, const QByteArray&, const std::atomic<bool>& cancel,
                                                     QString*) {
            probe->started = true;
            if (stuck) {
                // A blocking open of a FIFO: it returns once a writer comes, and no cancel reaches it.
                const int fd = ::open(fifo.constData(), O_RDONLY | O_CLOEXEC);
                if (fd >= 0)
                    ::close(fd);
            } else {
                while (!cancel.load())
                    std::this_thread::yield();
            }
            probe->returned = true;
            return QStringLiteral("/kept/here.pcm");
        };
        auto keeper = std::make_unique<LoopKeeper>(
            dir.path(), [probe](const QString&, const QString&) { ++probe->kept; },
            [probe](const QString& line) {
                if (line.contains(QLatin1String("does not stop")))
                    ++probe->saidStuck;
            },
            std::move(keep));
        keeper->keep({Mantra});
        QTRY_VERIFY(probe->started.load());

        // Dropped from a thread of the test's, so that a keeper that waits for ever fails the test
        // instead of hanging it.
        std::atomic<bool> dropped{false};
        std::thread dropper([&] {
            keeper.reset();
            dropped = true;
        });
        const auto release = [&fifo] {
            const int fd = ::open(fifo.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
        };
        if (!QTest::qWaitFor([&dropped] { return dropped.load(); }, 10000)) {
            release();
            dropper.join();
            QFAIL("the keeper waited for a thread held up in a file");
        }
        dropper.join();
        QCOMPARE(probe->saidStuck.load(), stuck ? 1 : 0);
        QCOMPARE(probe->returned.load(), !stuck);

        // The file answers at last: the thread ends by itself and lets go of all it held, having
        // handed nothing over.
        release();
        QTRY_VERIFY(probe->returned.load());
        QTRY_COMPARE(probe.use_count(), 1L);
        QCOMPARE(probe->kept.load(), 0);
    }
};

QTEST_GUILESS_MAIN(TestLoopKeeper)
#include "tst_loopkeeper.moc"
