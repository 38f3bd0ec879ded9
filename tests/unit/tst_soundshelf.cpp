/*
 * Drives a SoundShelf over a temporary folder, checking which sounds it takes in, what it names
 * the copies and which of them it still accepts later. tone() writes a FLAC file, take() hands a
 * path over and waits for the answer, and check() asks again about a copy already kept. Both
 * answers come as signals, so the tests need a running event loop. init() sets the folder and a
 * fresh shelf before a run, and cleanup() destroys the shelf after it. Rows of one data-driven
 * test share a folder.
 */
#include "soundfilecheck.h"
#include "soundshelf.h"
#include "testsounds.h"

#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace klb;

// Lets these enums travel in a QVariant, as the columns of checkedCopies_data() need.
Q_DECLARE_METATYPE(klb::SoundUse)
Q_DECLARE_METATYPE(klb::SoundProblem)
Q_DECLARE_METATYPE(klb::ErrorKind)

class TestSoundShelf final : public QObject {
    Q_OBJECT

private:
    // Declared before the shelf, so it is destroyed after it and the folder outlives its user.
    QTemporaryDir m_home;
    QString m_shelfDir;
    std::unique_ptr<SoundShelf> m_shelf;

    // Gives back the path, or an empty string if the file could not be written.
    QString tone(const QString& name, double seconds = 0.5)
    {
        const QString path = QDir(m_home.path()).filePath(name);
        return TestSounds::write(path, TestSounds::Kind::flac, seconds, 44100, 2) ? path : QString();
    }
    SoundVerdict take(SoundUse use, const QString& path)
    {
        // The spy must exist before the call, or an early answer would go unrecorded.
        QSignalSpy spy(m_shelf.get(), &SoundFiles::taken);
        m_shelf->take(use, path);
        // With no answer in 20 seconds a failing verdict is made up, so at(0) is never read from
        // an empty spy.
        if (!spy.wait(20000))
            return {SoundProblem::notKept, ErrorKind::other, QStringLiteral("no answer")};
        // The verdict is the signal's third argument, hence index 2.
        return spy.at(0).at(2).value<SoundVerdict>();
    }
    SoundVerdict check(SoundUse use, const QString& kept)
    {
        QSignalSpy spy(m_shelf.get(), &SoundFiles::checked);
        m_shelf->check(use, kept);
        if (!spy.wait(20000))
            return {SoundProblem::notKept, ErrorKind::other, QStringLiteral("no answer")};
        return spy.at(0).at(2).value<SoundVerdict>();
    }
    // Hidden and system files are listed too, so a leftover under a dotted name would show up. A
    // folder that does not exist gives an empty list.
    QStringList shelf() const { return QDir(m_shelfDir).entryList(QDir::Files | QDir::Hidden | QDir::System); }

private slots:
    void initTestCase()
    {
        qRegisterMetaType<SoundVerdict>();
        QVERIFY(m_home.isValid());
    }
    void init()
    {
        // Named after the running test function, for example data-checkedCopies/sounds, so copies
        // left by one test do not reach another's listing.
        m_shelfDir = m_home.filePath(QStringLiteral("data-%1/sounds").arg(QTest::currentTestFunction()));
        m_shelf = std::make_unique<SoundShelf>(m_shelfDir);
    }
    void cleanup() { m_shelf.reset(); }

    // The copy plays on when the original is gone: a moved or deleted file never silences the app.
    void copyOutlivesTheOriginal()
    {
        const QString original = tone(QStringLiteral("我的木鱼.flac"));
        QVERIFY(!original.isEmpty());
        QFile source(original);
        QVERIFY(source.open(QIODevice::ReadOnly));
        // Read before the original is removed below, to compare with the copy byte for byte.
        const QByteArray bytes = source.readAll();
        const SoundVerdict verdict = take(SoundUse::knock, original);
        QVERIFY(verdict.ok());
        QCOMPARE(QFileInfo(verdict.kept).absolutePath(), m_shelfDir);
        QCOMPARE(SoundFiles::shownName(verdict.kept), QStringLiteral("我的木鱼.flac"));
        QVERIFY(QFile::remove(original));
        QFile copy(verdict.kept);
        QVERIFY(copy.open(QIODevice::ReadOnly));
        QCOMPARE(copy.readAll(), bytes);
        // Masking with the two read bits and expecting nothing left means neither the group nor
        // others may read the copy.
        QCOMPARE(QFileInfo(verdict.kept).permissions() & (QFile::ReadOther | QFile::ReadGroup),
                 QFileDevice::Permissions());
        QVERIFY(check(SoundUse::knock, verdict.kept).ok());
        QVERIFY(SoundFileCheck::ofFile(verdict.kept, SoundUse::knock).verdict.ok());
    }

    // The decode and the copy happen on the shelf's thread: held there, the caller's event loop turns on.
    void offTheCallersThread()
    {
        QSemaphore held;
        QSemaphore entered;
        // Replaces the shelf from init() with one that runs this hook on its own thread: it
        // reports that work has begun, then parks until released. On the caller's thread,
        // acquire() would block before anything could release it.
        m_shelf = std::make_unique<SoundShelf>(m_shelfDir, nullptr, [&] {
            entered.release();
            held.acquire();
        });
        QSignalSpy taken(m_shelf.get(), &SoundFiles::taken);
        m_shelf->take(SoundUse::chant, tone(QStringLiteral("long.flac"), 20));
        QVERIFY(entered.tryAcquire(1, 10000));
        bool turned = false;
        // A zero timer fires only when this thread's event loop turns, so the flag proves the loop
        // runs while the worker is parked.
        QTimer::singleShot(0, this, [&turned] { turned = true; });
        QTRY_VERIFY(turned);
        // Still no answer, since the worker cannot go on before held is released.
        QCOMPARE(taken.size(), 0);
        held.release();
        QVERIFY(taken.wait(20000));
        QVERIFY(taken.at(0).at(2).value<SoundVerdict>().ok());
    }

    // The copy's name is the app's: whatever the file was called, it stays in the folder, shown, never hidden.
    void namesStayInTheFolder_data()
    {
        QTest::addColumn<QString>("original");
        QTest::addColumn<QString>("shown");
        QTest::newRow("up and out") << "/x/../../etc/passwd"
                                    << "passwd";
        QTest::newRow("hidden") << "/x/.bashrc"
                                << "bashrc";
        // Nothing usable is left of the name, so a stock one stands in.
        QTest::newRow("dots only") << "/x/.."
                                   << "sound";
        QTest::newRow("a newline and a tab") << "/x/a\nb\tc.wav"
                                             << "a_b_c.wav";
        // A backslash becomes an underscore like the control characters above, while dots inside
        // the name stay.
        QTest::newRow("a backslash") << "/x/a\\..\\b.wav"
                                     << "a_.._b.wav";
        QTest::newRow("spaces around") << "/x/ bell .wav "
                                       << "bell .wav";
        // 300 characters are cut to 60.
        QTest::newRow("very long") << QStringLiteral("/x/") + QString(300, u'长') << QString(60, u'长');
    }
    void namesStayInTheFolder()
    {
        QFETCH(QString, original);
        QFETCH(QString, shown);
        // Works out a name without taking a file, so the originals need not exist.
        const QString name = SoundShelf::keptName(SoundUse::chant, original, QByteArray("bytes"));
        QVERIFY(name.startsWith(QStringLiteral("chant-")));
        QVERIFY(!name.contains(u'/'));
        QCOMPARE(QFileInfo(QDir(m_shelfDir).filePath(name)).absolutePath(), m_shelfDir);
        QCOMPARE(SoundFiles::shownName(name), shown);
    }

    // A new choice replaces the use's old copy; another use's, and anything else, stay.
    void aNewChoiceReplacesTheOld()
    {
        const SoundVerdict first = take(SoundUse::knock, tone(QStringLiteral("a.flac")));
        const SoundVerdict bell = take(SoundUse::bell, tone(QStringLiteral("b.flac")));
        QVERIFY(first.ok() && bell.ok());
        QFile other(QDir(m_shelfDir).filePath(QStringLiteral("notes.txt")));
        QVERIFY(other.open(QIODevice::WriteOnly));
        other.close();
        // A different length from a.flac gives different bytes, so this is a new sound and not the
        // same one again.
        const SoundVerdict second = take(SoundUse::knock, tone(QStringLiteral("c.flac"), 0.7));
        QVERIFY(second.ok());
        // The first knock copy is missing from this list on purpose: that is the replacement.
        // Sorted to match the order of the folder listing.
        QStringList expected{QFileInfo(second.kept).fileName(), QFileInfo(bell.kept).fileName(),
                             QStringLiteral("notes.txt")};
        expected.sort();
        QCOMPARE(shelf(), expected);
    }

    // Refused, nothing is kept; a folder that cannot be made is said as such.
    void refusedKeepsNothing()
    {
        QFile text(QDir(m_home.path()).filePath(QStringLiteral("text.mp3")));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write(QByteArray(4000, 'x'));
        text.close();
        QCOMPARE(take(SoundUse::knock, text.fileName()).problem, SoundProblem::notAudio);
        // 2.5 seconds is too long for a knock, though a 20 second chant is taken above.
        QCOMPARE(take(SoundUse::knock, tone(QStringLiteral("long.flac"), 2.5)).problem, SoundProblem::tooLongForUse);
        QCOMPARE(shelf(), QStringList());

        // A file where the folder should be.
        QFile blocker(m_shelfDir);
        // The parent must exist and the folder itself be gone before a plain file can take its
        // name. Removing a folder that was never made also succeeds.
        QVERIFY(QDir().mkpath(QFileInfo(m_shelfDir).absolutePath()));
        QVERIFY(QDir(m_shelfDir).removeRecursively());
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const SoundVerdict blocked = take(SoundUse::bell, tone(QStringLiteral("ok.flac")));
        QCOMPARE(blocked.problem, SoundProblem::notKept);
        QVERIFY(blocked.kind != ErrorKind::none);
    }

    // At start: only the app's own copy of that use, and one that still reads as a sound, will do.
    void checkedCopies_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<SoundProblem>("problem");
        QTest::addColumn<ErrorKind>("kind");
        QTest::newRow("as kept") << "kept" << SoundProblem::none << ErrorKind::none;
        QTest::newRow("removed") << "removed" << SoundProblem::unreadable << ErrorKind::notFound;
        QTest::newRow("cut short") << "truncated" << SoundProblem::unreadable << ErrorKind::damaged;
        // The file is there and whole, yet asked for as a knock a bell's copy counts as not found.
        QTest::newRow("another use's") << "otherUse" << SoundProblem::unreadable << ErrorKind::notFound;
        QTest::newRow("outside the folder") << "outside" << SoundProblem::unreadable << ErrorKind::notFound;
    }
    void checkedCopies()
    {
        QFETCH(QString, how);
        QFETCH(SoundProblem, problem);
        QFETCH(ErrorKind, kind);
        const QString original = tone(QStringLiteral("铃.flac"));
        SoundVerdict kept = take(SoundUse::bell, original);
        QVERIFY(kept.ok());
        QString path = kept.kept;
        SoundUse use = SoundUse::bell;
        if (how == u"removed")
            QVERIFY(QFile::remove(path));
        // Half the bytes leave a file that opens but no longer reads as a whole sound, so it is
        // damaged and not missing.
        if (how == u"truncated")
            QVERIFY(QFile(path).resize(QFileInfo(path).size() / 2));
        if (how == u"otherUse")
            use = SoundUse::knock;
        // The original still exists and is good audio; its place outside the shelf's folder is
        // what refuses it.
        if (how == u"outside")
            path = original;
        const SoundVerdict verdict = check(use, path);
        QCOMPARE(verdict.problem, problem);
        QCOMPARE(verdict.kind, kind);
    }
};

// Runs with a core application and no GUI, which is enough for the event loop the spies wait on.
QTEST_GUILESS_MAIN(TestSoundShelf)
#include "tst_soundshelf.moc"
