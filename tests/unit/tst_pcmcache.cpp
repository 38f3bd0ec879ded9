#include "pcmcache.h"
#include "pcmfile.h"
#include "sounddecoder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <condition_variable>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace klb;

namespace {
const QString Mantra = QStringLiteral("music/the_great_compassion_mantra.mp3");
const QString Knock = QStringLiteral("music/qorvane.mp3");

QByteArray readAll(PcmSource& source)
{
    QByteArray out;
    char piece[3000]; // not a multiple of the file's pieces
    while (const qsizetype got = source.read(piece, sizeof piece))
        out.append(piece, got);
    return out;
}

mode_t modeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
}

ino_t inodeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// Lets a reader stuck opening a FIFO go, if one still is after a good while, and tells whether it
// had to: an open that waits for a writer waits for ever.
class FifoRelease final {
public:
    explicit FifoRelease(const QString& fifo)
        : m_fifo(QFile::encodeName(fifo))
        , m_thread([this] {
            std::unique_lock lock(m_mutex);
            if (m_ended.wait_for(lock, std::chrono::seconds(10), [this] { return m_done; }))
                return;
            // A writer's end: the reader's open returns, and it finds an empty FIFO.
            const int fd = ::open(m_fifo.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            m_released = fd >= 0;
            if (fd >= 0)
                ::close(fd);
        })
    {
    }
    ~FifoRelease() { done(); }
    // The reader is done; true if it had to be let go.
    bool done()
    {
        {
            const std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_ended.notify_all();
        if (m_thread.joinable())
            m_thread.join();
        return m_released;
    }

private:
    QByteArray m_fifo;
    std::mutex m_mutex;
    std::condition_variable m_ended;
    bool m_done = false;
    bool m_released = false;
    std::thread m_thread;
};
} // namespace

// The loop kept decoded in the cache folder: what it plays from there is exactly what the decoder
// gives for one round; only a whole file made from the same asset is ever used.
class TestPcmCache final : public QObject {
    Q_OBJECT

private slots:
    void keptIsTheDecodedRound()
    {
        QTemporaryDir home;
        const QString dir = home.filePath(QStringLiteral("cache/koulingban/sounds"));
        const QByteArray mp3 = SoundDecoder::asset(Mantra);
        const SoundDecoder::Result whole = SoundDecoder::decode(mp3);
        QVERIFY(whole.ok());
        std::atomic<bool> cancel{false};
        QString why;
        const QString path = PcmCache(dir).keep(Mantra, mp3, cancel, &why);
        QVERIFY2(!path.isEmpty(), qPrintable(why));
        QCOMPARE(QFileInfo(path).dir().path(), dir);
        // Private as the app's other files: folders made for it 0700, the file 0600.
        QCOMPARE(modeOf(dir), mode_t(0700));
        QCOMPARE(modeOf(home.filePath(QStringLiteral("cache"))), mode_t(0700));
        QCOMPARE(modeOf(path), mode_t(0600));

        PcmFile file(path);
        QVERIFY2(file.ok(), qPrintable(file.error()));
        QCOMPARE(file.rate(), whole.rate);
        QVERIFY(readAll(file) == whole.pcm);
        // Round again from the first sample.
        file.rewind();
        QVERIFY(readAll(file) == whole.pcm);
        QVERIFY(file.error().isEmpty());

        // Asked again, the same file as it is: nothing decoded or written.
        const QDateTime written = QFileInfo(path).lastModified();
        const ino_t inode = inodeOf(path);
        QTest::qWait(20);
        QCOMPARE(PcmCache(dir).keep(Mantra, mp3, cancel, &why), path);
        QCOMPARE(QFileInfo(path).lastModified(), written);
        QCOMPARE(inodeOf(path), inode);
    }

    // What is found where a kept file should be: only a whole one of this very asset is taken;
    // anything else is decoded anew, and old decodes and pieces of an unfinished one go.
    void foundInTheFolder_data()
    {
        QTest::addColumn<QString>("found");
        QTest::newRow("cut short") << "cut";
        QTest::newRow("empty, as after a crash") << "empty";
        QTest::newRow("not ours") << "foreign";
        QTest::newRow("longer than its header says") << "longer";
        QTest::newRow("from another version of the asset") << "other-asset";
    }
    void foundInTheFolder()
    {
        QFETCH(QString, found);
        QTemporaryDir dir;
        const QByteArray mp3 = SoundDecoder::asset(Knock);
        const QByteArray pcm = SoundDecoder::decode(mp3).pcm;
        std::atomic<bool> cancel{false};
        QString why;
        const QString path = PcmCache(dir.path()).keep(Knock, mp3, cancel, &why);
        QVERIFY2(!path.isEmpty(), qPrintable(why));
        QString bad = path;
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::ReadWrite));
            if (found == u"cut")
                QVERIFY(file.resize(file.size() - 4 * 100));
            else if (found == u"empty")
                QVERIFY(file.resize(0));
            else if (found == u"foreign")
                QVERIFY(file.write("RIFF\0\0\0\0WAVE", 12) == 12);
            else if (found == u"longer")
                QVERIFY(file.seek(file.size()) && file.write(QByteArray(4 * 10, '\0')) == 40);
        }
        if (found == u"other-asset") {
            // The kept decode of an earlier asset, and a piece left by a decode that never ended.
            bad = dir.filePath(QStringLiteral("qorvane-0123456789abcdef.pcm"));
            QVERIFY(QFile::rename(path, bad));
            QFile piece(dir.filePath(QStringLiteral("qorvane-0123456789abcdef.pcm.part-99999")));
            QVERIFY(piece.open(QIODevice::WriteOnly));
        } else {
            QVERIFY(!PcmFile(path).ok());
        }
        QCOMPARE(PcmCache(dir.path()).keep(Knock, mp3, cancel, &why), path);
        PcmFile again(path);
        QVERIFY2(again.ok(), qPrintable(again.error()));
        QVERIFY(readAll(again) == pcm);
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QFileInfo(path).fileName()});
    }

    // A FIFO where the kept file should be (or where an older one lay) is never opened to be read, so
    // nothing waits for a writer: it is not a kept sound, and keeping one puts a real file there.
    void neverWaitsOnAFifo_data()
    {
        QTest::addColumn<bool>("keep");
        QTest::newRow("the kept file a FIFO") << false;
        QTest::newRow("kept anew over a FIFO") << true;
    }
    void neverWaitsOnAFifo()
    {
        QFETCH(bool, keep);
        QTemporaryDir dir;
        const QByteArray mp3 = SoundDecoder::asset(Knock);
        const QString path =
            dir.filePath(QStringLiteral("qorvane-%1.pcm").arg(PcmCache::hashOf(mp3), 16, 16, QLatin1Char('0')));
        const QString older = dir.filePath(QStringLiteral("qorvane-0123456789abcdef.pcm"));
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        QCOMPARE(::mkfifo(QFile::encodeName(older).constData(), 0600), 0);
        QString kept;
        QString why;
        bool released = false;
        {
            FifoRelease release(path);
            if (keep) {
                std::atomic<bool> cancel{false};
                kept = PcmCache(dir.path()).keep(Knock, mp3, cancel, &why);
            } else {
                const PcmFile file(path);
                QVERIFY(!file.ok());
                QVERIFY(!file.error().isEmpty());
            }
            released = release.done();
        }
        QVERIFY2(!released, "waited on the FIFO until a writer came");
        if (!keep)
            return;
        QCOMPARE(kept, path);
        QVERIFY(QFileInfo(path).isFile());
        QVERIFY(PcmFile(path).ok());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::System), QStringList{QFileInfo(path).fileName()});
    }

    // Nothing half made is left or used: a folder it cannot write, a broken asset, a stop.
    void notKept_data()
    {
        QTest::addColumn<QString>("why");
        QTest::newRow("a file where its folder should be") << "blocked";
        QTest::newRow("no audio in it") << "broken";
        QTest::newRow("stopped") << "cancel";
    }
    void notKept()
    {
        QFETCH(QString, why);
        QTemporaryDir dir;
        QByteArray mp3 = SoundDecoder::asset(Mantra);
        if (why == u"broken")
            mp3 = QByteArray(20000, '\x55');
        QString folder = dir.path();
        if (why == u"blocked") {
            QFile blocker(dir.filePath(QStringLiteral("cache")));
            QVERIFY(blocker.open(QIODevice::WriteOnly));
            folder = blocker.fileName() + QStringLiteral("/sounds");
        }
        std::atomic<bool> cancel{why == u"cancel"};
        QString said;
        QCOMPARE(PcmCache(folder).keep(Mantra, mp3, cancel, &said), QString());
        QVERIFY(!said.isEmpty());
        const QStringList left = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(left, why == u"blocked" ? QStringList{QStringLiteral("cache")} : QStringList());
    }
};

QTEST_GUILESS_MAIN(TestPcmCache)
#include "tst_pcmcache.moc"
