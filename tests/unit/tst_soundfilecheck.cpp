/*
 * Checks the way from a sound file or its bytes to a verdict and decoded samples. The main table
 * has make() build a file in a chosen state, passes it to SoundFileCheck::ofFile with the use it
 * is meant for, and compares the problem, the error kind and the format found. Smaller tests go
 * beneath or beside that: the built-in sounds and a plain WAV are decoded by SoundDecoder and
 * compared sample for sample or by hash, and malformed bytes go to SoundFileCheck::ofBytes without
 * any file.
 */
#include "pcmcache.h"
#include "sounddecoder.h"
#include "soundfilecheck.h"
#include "testsounds.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace klb;

// Declared so that these enums can be columns of the test table, which stores its cells by meta
// type.
Q_DECLARE_METATYPE(klb::SoundUse)
Q_DECLARE_METATYPE(klb::SoundProblem)
Q_DECLARE_METATYPE(klb::ErrorKind)

namespace {

using Kind = TestSounds::Kind;

// How a row's file is made in its temporary folder; the path it made, or empty with a skip reason.
enum class Make {
    // The only way that uses the row's kind, seconds, rate and channels; the others set their own
    // or need none.
    tone,
    bigFile,
    textAsMp3,
    truncatedFlac,
    flacCutBetweenFrames,
    truncatedWav,
    noPermission,
    procMem,
    directory,
    fifo,
    missing
};

} // namespace

Q_DECLARE_METATYPE(Make)
Q_DECLARE_METATYPE(TestSounds::Kind)

class TestSoundFileCheck final : public QObject {
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    // Numbers the files, so that each call of make() gets a path of its own.
    int m_made = 0;

    // Gives back an empty path when a step fails, which ofFile() reports as a failure of the
    // test's own setup rather than of the code under test.
    QString make(Make how, Kind kind, double seconds, int rate, int channels)
    {
        // The name carries no sound suffix, so the format has to be found from the content.
        const QString path =
            m_dir.filePath(QStringLiteral("%1-%2").arg(QString::fromUtf8(QTest::currentDataTag())).arg(++m_made));
        switch (how) {
        case Make::tone:
            return TestSounds::write(path, kind, seconds, rate, channels) ? path : QString();
        case Make::bigFile: {
            // A WAV's header before 51 MiB of silence: too big whatever it holds.
            if (!TestSounds::write(path, Kind::wav, 1, 8000, 1))
                return {};
            QFile file(path);
            // 51 << 20 is 53,477,376 bytes. Resizing extends the file with zeros, so nothing that
            // large is built in memory here.
            return file.open(QIODevice::ReadWrite) && file.resize(51LL << 20) ? path : QString();
        }
        case Make::textAsMp3: {
            // The one file that gets a suffix: its name promises an MP3 and its content must
            // overrule that.
            QFile file(path + QStringLiteral(".mp3"));
            if (!file.open(QIODevice::WriteOnly))
                return {};
            for (int i = 0; i < 200; ++i)
                file.write("南无阿弥陀佛 this is a text file, not a sound\n");
            return file.fileName();
        }
        case Make::truncatedFlac: {
            if (!TestSounds::write(path, Kind::flac, 1.5, 48000, 2))
                return {};
            QFile file(path);
            // Half the bytes are gone and the cut falls wherever it falls, most likely inside a
            // frame.
            return file.open(QIODevice::ReadWrite) && file.resize(file.size() / 2) ? path : QString();
        }
        case Make::flacCutBetweenFrames: {
            // Whole frames only, the last one gone: it decodes without an error, short of what its header says.
            if (!TestSounds::write(path, Kind::flac, 1.5, 48000, 2))
                return {};
            QFile file(path);
            if (!file.open(QIODevice::ReadWrite))
                return {};
            // Looks from the end for the two bytes that open a FLAC frame of fixed block size and
            // cuts just before them. The test for more than 0 also refuses -1, when there is no
            // such place.
            const qsizetype lastFrame = file.readAll().lastIndexOf(QByteArray("\xff\xf8", 2));
            return lastFrame > 0 && file.resize(lastFrame) ? path : QString();
        }
        case Make::truncatedWav: {
            // libsndfile reads its header's length against the file's: what is there plays.
            if (!TestSounds::write(path, Kind::wav, 1.0, 48000, 2))
                return {};
            QFile file(path);
            // Multiplied before dividing, as 2 / 3 alone would be 0 in integers. The header at the
            // front stays whole and still gives the old length.
            return file.open(QIODevice::ReadWrite) && file.resize(file.size() * 2 / 3) ? path : QString();
        }
        case Make::noPermission:
            // The mode is taken away last, since the file must be written first. The temporary
            // folder can still remove it: that needs rights on the folder, not on the file.
            if (!TestSounds::write(path, Kind::wav, 0.5, 48000, 2) || ::chmod(QFile::encodeName(path), 0) != 0)
                return {};
            return path;
        case Make::procMem:
            // A regular file by its mode whose every read fails (EIO): unreadable, also to root.
            return QStringLiteral("/proc/self/mem");
        case Make::directory:
            return QDir(m_dir.path()).mkpath(path) ? path : QString();
        case Make::fifo:
            // Made with no process at its other end, so a plain blocking open for reading would
            // wait forever.
            return ::mkfifo(QFile::encodeName(path), 0600) == 0 ? path : QString();
        case Make::missing:
            // Nothing is created under this name.
            return path + QStringLiteral("-gone");
        }
        return {};
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    // Every kind the app reads, and every way a file is refused, through the one door.
    void ofFile_data()
    {
        // Zeros in seconds, rate and channels mean that the row's file does not take them from the
        // table. An empty decodedAs leaves the reported format unchecked, as in the rows refused
        // before any format is known.
        QTest::addColumn<Make>("how");
        QTest::addColumn<Kind>("kind");
        QTest::addColumn<double>("seconds");
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<SoundUse>("use");
        QTest::addColumn<SoundProblem>("problem");
        QTest::addColumn<ErrorKind>("error");
        QTest::addColumn<QString>("decodedAs");

        const auto ok = SoundProblem::none;
        const auto none = ErrorKind::none;
        QTest::newRow("wav knock") << Make::tone << Kind::wav << 0.3 << 48000 << 2 << SoundUse::knock << ok << none
                                   << "wav";
        QTest::newRow("flac bell") << Make::tone << Kind::flac << 3.0 << 44100 << 2 << SoundUse::bell << ok << none
                                   << "flac";
        QTest::newRow("ogg vorbis chant")
            << Make::tone << Kind::vorbis << 4.0 << 44100 << 2 << SoundUse::chant << ok << none << "ogg";
        QTest::newRow("opus chant") << Make::tone << Kind::opus << 4.0 << 48000 << 2 << SoundUse::chant << ok << none
                                    << "opus";
        QTest::newRow("mp3 knock, mono") << Make::tone << Kind::mp3 << 0.5 << 44100 << 1 << SoundUse::knock << ok
                                         << none << "mp3";
        QTest::newRow("wav of 6 channels")
            << Make::tone << Kind::wav << 1.0 << 96000 << 6 << SoundUse::bell << ok << none << "wav";
        // The same 2.5 s sound is in the next row as a chant and passes there: this limit belongs
        // to the use, not to the file.
        QTest::newRow("2.5 s knock") << Make::tone << Kind::wav << 2.5 << 48000 << 2 << SoundUse::knock
                                     << SoundProblem::tooLongForUse << none << "wav";
        QTest::newRow("2.5 s as the chant")
            << Make::tone << Kind::wav << 2.5 << 48000 << 2 << SoundUse::chant << ok << none << "wav";
        QTest::newRow("31 s bell") << Make::tone << Kind::flac << 31.0 << 8000 << 1 << SoundUse::bell
                                   << SoundProblem::tooLongForUse << none << "flac";
        // 660 s breaks a limit reported as tooLong rather than tooLongForUse. The low rate and
        // single channel keep so long a file small.
        QTest::newRow("11-minute chant") << Make::tone << Kind::flac << 660.0 << 8000 << 1 << SoundUse::chant
                                         << SoundProblem::tooLong << none << "flac";
        QTest::newRow("51 MiB") << Make::bigFile << Kind::wav << 0.0 << 0 << 0 << SoundUse::chant
                                << SoundProblem::tooBig << none << "";
        // Content that is no sound is notAudio with no error kind, while a FLAC that breaks off is
        // unreadable and damaged. The rows below keep the two apart.
        QTest::newRow("text renamed .mp3")
            << Make::textAsMp3 << Kind::wav << 0.0 << 0 << 0 << SoundUse::knock << SoundProblem::notAudio << none << "";
        QTest::newRow("truncated flac") << Make::truncatedFlac << Kind::flac << 0.0 << 0 << 0 << SoundUse::bell
                                        << SoundProblem::unreadable << ErrorKind::damaged << "flac";
        QTest::newRow("flac cut between frames")
            << Make::flacCutBetweenFrames << Kind::flac << 0.0 << 0 << 0 << SoundUse::bell << SoundProblem::unreadable
            << ErrorKind::damaged << "flac";
        // The rate is given although the file is not made from it, because an accepted file's rate
        // is compared. Zero seconds leaves the number of frames open.
        QTest::newRow("wav cut short plays what is there")
            << Make::truncatedWav << Kind::wav << 0.0 << 48000 << 0 << SoundUse::chant << SoundProblem::none
            << ErrorKind::none << "wav";
        // Keep the "read fails" row right after this one: the skip message in ofFile() points to
        // it by position.
        QTest::newRow("chmod 000") << Make::noPermission << Kind::wav << 0.0 << 0 << 0 << SoundUse::knock
                                   << SoundProblem::unreadable << ErrorKind::noReadPermission << "";
        QTest::newRow("read fails") << Make::procMem << Kind::wav << 0.0 << 0 << 0 << SoundUse::knock
                                    << SoundProblem::unreadable << ErrorKind::ioError << "";
        QTest::newRow("directory") << Make::directory << Kind::wav << 0.0 << 0 << 0 << SoundUse::chant
                                   << SoundProblem::unreadable << ErrorKind::notAFile << "";
        QTest::newRow("fifo") << Make::fifo << Kind::wav << 0.0 << 0 << 0 << SoundUse::chant << SoundProblem::unreadable
                              << ErrorKind::notAFile << "";
        QTest::newRow("missing") << Make::missing << Kind::wav << 0.0 << 0 << 0 << SoundUse::bell
                                 << SoundProblem::unreadable << ErrorKind::notFound << "";
    }
    void ofFile()
    {
        QFETCH(Make, how);
        QFETCH(Kind, kind);
        QFETCH(double, seconds);
        QFETCH(int, rate);
        QFETCH(int, channels);
        QFETCH(SoundUse, use);
        QFETCH(SoundProblem, problem);
        QFETCH(ErrorKind, error);
        QFETCH(QString, decodedAs);
        // Decided before the file is made: root passes the mode check, so the row would be
        // accepted and fail for no fault of the code.
        if (how == Make::noPermission && ::geteuid() == 0)
            QSKIP("root reads any file; the row after this one is unreadable to root too");
        const QString path = make(how, kind, seconds, rate, channels);
        QVERIFY2(!path.isEmpty(), "the test's file could not be made");

        // A FIFO with no writer is refused at once: nothing here would end a wait on it.
        const SoundFileCheck::Report report = SoundFileCheck::ofFile(path, use);
        QCOMPARE(report.verdict.problem, problem);
        QCOMPARE(report.verdict.kind, error);
        // Also checked for some refused files: a sound that is too long, or a FLAC cut short,
        // still has its format named.
        if (!decodedAs.isEmpty())
            QCOMPARE(report.kind, decodedAs);
        if (problem == SoundProblem::none) {
            QVERIFY(!report.bytes.isEmpty());
            QCOMPARE(report.rate, rate);
            // Every frame decoded; an MP3's padding is dropped, give or take its last frame's worth.
            const qint64 wanted = seconds > 0 ? qint64(seconds * rate) : report.frames;
            QVERIFY2(std::abs(report.frames - wanted) <= (kind == Kind::mp3 ? 1152 : 0),
                     qPrintable(QStringLiteral("%1 frames of %2").arg(report.frames).arg(wanted)));
        } else {
            // A refused sound hands over no bytes that could be stored by mistake, but does say
            // why.
            QVERIFY(report.bytes.isEmpty());
            QVERIFY(!report.detail.isEmpty());
        }
    }

    // The built-in MP3s decode to exactly the samples libmpg123 gave them: their lengths and a hash
    // of their PCM, taken from it before the app changed decoders.
    void builtInSounds_data()
    {
        QTest::addColumn<QString>("asset");
        QTest::addColumn<qint64>("frames");
        QTest::addColumn<quint64>("hash");
        // At 48000 Hz these frame counts are 0.15 s, 2.6 s and 32 s. Replacing one of the sounds
        // means new values for both its frames and its hash.
        QTest::newRow("knock") << "music/qorvane.mp3" << qint64(7200) << quint64(0x1143e42cf5e693c5ULL);
        QTest::newRow("bell") << "music/bell.mp3" << qint64(124800) << quint64(0x5ddeb07964aaf24dULL);
        QTest::newRow("chant") << "music/the_great_compassion_mantra.mp3" << qint64(1536000)
                               << quint64(0x95cb8c466dbbdea0ULL);
    }
    void builtInSounds()
    {
        QFETCH(QString, asset);
        QFETCH(qint64, frames);
        QFETCH(quint64, hash);
        const SoundDecoder::Result result = SoundDecoder::decodeAsset(asset);
        QVERIFY2(result.ok(), qPrintable(result.error));
        // Rate and length are compared before the hash, as a differing hash alone would not show
        // what had changed.
        QCOMPARE(result.rate, 48000);
        QCOMPARE(result.frames(), frames);
        QCOMPARE(PcmCache::hashOf(result.pcm), hash);
    }

    // 16-bit PCM comes out as it went in; one channel is heard on both sides.
    void losslessRoundTrip()
    {
        const QString path = m_dir.filePath(QStringLiteral("mono.wav"));
        QVERIFY(TestSounds::write(path, Kind::wav, 0.1, 48000, 1, 1000));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray wav = file.readAll();
        const SoundDecoder::Result result = SoundDecoder::decode(wav);
        QVERIFY(result.ok());
        // 0.1 s at 48000 Hz. The loop below relies on this count for its bounds, so it has to be
        // checked first.
        QCOMPARE(result.frames(), 4800);
        // The samples begin after the 44 bytes of a plain WAV header; a file with further chunks
        // before its data would need another offset.
        const auto* in = reinterpret_cast<const qint16*>(wav.constData() + 44);
        const auto* out = reinterpret_cast<const qint16*>(result.pcm.constData());
        for (int i = 0; i < 4800; ++i) {
            // The output is interleaved stereo: input sample i goes to 2i and 2i + 1, so the last
            // one, 4799, lands at 9598 and 9599.
            QCOMPARE(out[2 * i], in[i]);
            QCOMPARE(out[2 * i + 1], in[i]);
        }
    }

    // The door for any bytes: what is not a sound is refused, never read past its end.
    void anyBytes_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("nothing") << QByteArray();
        QTest::newRow("one byte") << QByteArray("R");
        // The size field, read low byte first, claims 2,147,483,647 bytes where only 16 exist;
        // trusting it would read far past the end.
        QTest::newRow("a RIFF header alone") << QByteArray("RIFF\xff\xff\xff\x7fWAVEfmt ", 16);
        // The length is passed because the bytes hold zeros, where a plain C string would stop.
        // The tag's size, 7 bits to a byte, claims 268,435,455 bytes that do not follow.
        QTest::newRow("an ID3 tag alone") << QByteArray("ID3\x04\x00\x00\x7f\x7f\x7f\x7f", 10);
        // Here and in the next row the opening mark is right and all after it is not, so
        // recognising the mark must not be enough to accept the bytes.
        QTest::newRow("fLaC and noise") << QByteArray("fLaC").append(QByteArray(300, '\xff'));
        QTest::newRow("OggS and noise") << QByteArray("OggS").append(QByteArray(300, '\0'));
    }
    void anyBytes()
    {
        QFETCH(QByteArray, bytes);
        const SoundFileCheck::Report report = SoundFileCheck::ofBytes(bytes, SoundUse::chant);
        // Only the refusal is fixed, not its reason, as these inputs may fail at different stages.
        QVERIFY(!report.verdict.ok());
        QVERIFY(report.bytes.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSoundFileCheck)
#include "tst_soundfilecheck.moc"
