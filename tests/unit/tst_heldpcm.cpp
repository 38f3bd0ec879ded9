#include "heldpcm.h"
#include "pcmfile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace klb;

namespace {
constexpr qsizetype FileBytes = 4000 * 4;
// Pieces in the order written: (length, where in the round it was read; -1: changed as written).
// A piece of length 0: the round is kept in the file from there on.
using Pieces = QList<QPair<int, int>>;

// Bytes that say where they came from: a different run for the file and for what is held as written.
QByteArray pattern(qsizetype size, int seed)
{
    QByteArray out(size, Qt::Uninitialized);
    for (qsizetype i = 0; i < size; ++i)
        out[i] = char((i * 7 + seed * 13 + i / 251) & 0xff);
    return out;
}
} // namespace

// What a fade is written over: the stream's latest bytes, whether they were held as written or are
// read back from the kept file they came from, with the file's round going back to its start.
class TestHeldPcm final : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_path = m_dir.filePath(QStringLiteral("kept.pcm"));
        m_pcm = pattern(FileBytes, 1);
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(PcmFile::header({48000, std::uint64_t(FileBytes / 4), 42}) + m_pcm);
        file.close();
        m_file = std::make_shared<PcmFile>(m_path);
        QVERIFY2(m_file->ok(), qPrintable(m_file->error()));
    }

    void sinceIsWhatWasWritten_data()
    {
        QTest::addColumn<Pieces>("pieces");
        QTest::addColumn<int>("capacity");
        QTest::addColumn<int>("back"); // how far back from the end it is asked for
        QTest::addColumn<bool>("held");
        QTest::addColumn<int>("inMemory"); // bytes held as bytes: what is in the file is not
        QTest::addColumn<int>("length");   // how much of it is asked for; -1: to the end
        QTest::addColumn<int>("narrowTo"); // the capacity it is set to after the pieces; 0: as it was
        QTest::newRow("decoded") << Pieces{{3000, 0}, {5000, 3000}} << 6000 << 4000 << true << 8000 << -1 << 0;
        QTest::newRow("decoded, older let go")
            << Pieces{{3000, 0}, {5000, 3000}, {2500, 8000}} << 6000 << 6000 << true << 7500 << -1 << 0;
        QTest::newRow("from the file") << Pieces{{0, 0}, {4000, 0}, {4000, 4000}, {4000, 8000}} << 6000 << 5000 << true
                                       << 0 << -1 << 0;
        QTest::newRow("the round again") << Pieces{{0, 0}, {6000, 8000}, {2000, 14000}, {3000, 0}} << 8000 << 7000
                                         << true << 0 << -1 << 0;
        QTest::newRow("faded in, then the file")
            << Pieces{{0, 0}, {60, -1}, {3940, 60}, {4000, 4000}} << 9000 << 8000 << true << 60 << -1 << 0;
        QTest::newRow("kept while decoded") << Pieces{{60, -1}, {2000, 60}, {1940, 2060}, {0, 0}, {3000, 4000}} << 9000
                                            << 7000 << true << 60 << -1 << 0;
        QTest::newRow("kept after a round")
            << Pieces{{6000, 10000}, {3000, 0}, {0, 0}, {3000, 3000}} << 12000 << 12000 << true << 0 << -1 << 0;
        QTest::newRow("all of it") << Pieces{{0, 0}, {60, -1}, {4000, 60}} << 6000 << 4060 << true << 60 << -1 << 0;
        QTest::newRow("older than it holds")
            << Pieces{{0, 0}, {4000, 0}, {4000, 4000}} << 6000 << 6004 << false << 0 << -1 << 0;
        QTest::newRow("nothing asked") << Pieces{{4000, 0}} << 6000 << 0 << false << 4000 << -1 << 0;
        QTest::newRow("the fade's part") << Pieces{{3000, 0}, {5000, 3000}} << 6000 << 4000 << true << 8000 << 1500
                                         << 0;
        QTest::newRow("a part from bytes and the file")
            << Pieces{{60, -1}, {2000, 60}, {1940, 2060}, {0, 0}, {3000, 4000}} << 9000 << 7000 << true << 60 << 3000
            << 0;
        QTest::newRow("a part past the end") << Pieces{{4000, 0}} << 6000 << 2000 << true << 4000 << 5000 << 0;
        QTest::newRow("narrowed, still held")
            << Pieces{{3000, 0}, {5000, 3000}} << 9000 << 5000 << true << 8000 << -1 << 6000;
        QTest::newRow("narrowed, older let go")
            << Pieces{{3000, 0}, {5000, 3000}} << 9000 << 6000 << false << 5000 << -1 << 4000;
    }

    void sinceIsWhatWasWritten()
    {
        QFETCH(Pieces, pieces);
        QFETCH(int, capacity);
        QFETCH(int, back);
        QFETCH(bool, held);
        QFETCH(int, inMemory);
        QFETCH(int, length);
        QFETCH(int, narrowTo);
        HeldPcm pcm;
        pcm.reset(capacity);
        QByteArray stream;
        int seed = 2;
        for (const auto& [size, roundAt] : pieces) {
            if (size == 0) {
                pcm.keep(m_file);
                continue;
            }
            const QByteArray written = roundAt < 0 ? pattern(size, seed++) : m_pcm.mid(roundAt, size);
            pcm.append(written.constData(), std::size_t(size), roundAt);
            stream += written;
        }
        if (narrowTo > 0)
            pcm.setCapacity(narrowTo);
        QCOMPARE(pcm.written(), stream.size());
        QCOMPARE(pcm.inMemory(), inMemory);
        const QByteArray since = pcm.since(stream.size() - back, length);
        if (!held) {
            QVERIFY(since.isEmpty());
            return;
        }
        const QByteArray expected = stream.right(back).left(length < 0 ? back : length);
        QCOMPARE(since.size(), expected.size());
        QVERIFY(since == expected);
    }

    // A kept file cut short behind it: what cannot be read back is not made up.
    void fileCutShort()
    {
        const QString path = m_dir.filePath(QStringLiteral("cut.pcm"));
        QVERIFY(QFile::copy(m_path, path));
        auto file = std::make_shared<PcmFile>(path);
        QVERIFY(file->ok());
        HeldPcm pcm;
        pcm.reset(8000);
        pcm.keep(file);
        pcm.append(m_pcm.constData() + 2000, 6000, 2000);
        QCOMPARE(pcm.since(1000), m_pcm.mid(3000, 5000));
        QVERIFY(QFile::resize(path, PcmFile::HeaderBytes + 5000));
        QVERIFY(pcm.since(1000).isEmpty());
        QVERIFY(pcm.since(5500).isEmpty());
    }

private:
    QTemporaryDir m_dir;
    QString m_path;
    QByteArray m_pcm;
    std::shared_ptr<PcmFile> m_file;
};

QTEST_GUILESS_MAIN(TestHeldPcm)
#include "tst_heldpcm.moc"
