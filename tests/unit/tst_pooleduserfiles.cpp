/*
 * Checks how PooledUserFiles reads and writes files a person has chosen, using real files,
 * folders, links, FIFOs and a device. The table tests set something up at a path, ask with
 * readDays or write, and let a signal spy turn the event loop until the answer comes with its
 * ErrorKind. One test calls the static writeNow directly to look at file modes, and another holds
 * the work back with semaphores to show that the caller is not blocked. The tests work in a
 * temporary folder that init makes and cleanup removes, so no test sees what another left.
 */
#include "consolecapture.h"
#include "pooleduserfiles.h"

#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <sys/stat.h>
#include <unistd.h>

using namespace klb;
using klb::test::ConsoleCapture;

// An ErrorKind is carried in a QVariant here, both as a table column and as an argument recorded
// by the spies.
Q_DECLARE_METATYPE(klb::ErrorKind)

namespace {

// True only if all the bytes were taken; an older file at the path is emptied first, and the file
// is closed on return.
bool putFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A file that cannot be opened gives a marker instead of nothing, so a missing file never compares
// equal to an empty one.
QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

} // namespace

class TestPooledUserFiles final : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_dir.emplace();
        m_capture.drop();
    }
    void cleanup()
    {
        // The "readonly" row takes away the right to write in the folder, and without it the files
        // inside could not be removed. Qt Test runs cleanup after a failed check too, so the right
        // comes back either way.
        QFile::setPermissions(m_dir->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        m_dir.reset();
        m_capture.release();
    }

    // The days column holds what read() builds from the result: "date=knocks" items joined by
    // blanks, so the line "2026-12-15,3" is expected as "2026-12-15=3".
    void read_data()
    {
        QTest::addColumn<QString>("what");
        QTest::addColumn<QString>("days");
        QTest::addColumn<ErrorKind>("error");

        QTest::newRow("a file") << "file"
                                << "2026-12-15=3" << ErrorKind::none;
        QTest::newRow("empty") << "empty"
                               << "" << ErrorKind::none;
        // The limit itself is still allowed: exactly maxBytes line breaks read as no days and no
        // error, while one more byte gives tooBig.
        QTest::newRow("just the most") << "most"
                                       << "" << ErrorKind::none;
        QTest::newRow("one byte over") << "over"
                                       << "" << ErrorKind::tooBig;
        QTest::newRow("missing") << "missing"
                                 << "" << ErrorKind::notFound;
        QTest::newRow("a folder") << "folder"
                                  << "" << ErrorKind::notAFile;
        // Opened as a file is, its open would wait for a writer that never comes.
        QTest::newRow("a FIFO nobody writes") << "fifo"
                                              << "" << ErrorKind::notAFile;
        // A name that starts with a slash is used as the path itself. This device gives zeros
        // without end, so reading it until its end would not finish.
        QTest::newRow("a device") << "/dev/zero"
                                  << "" << ErrorKind::notAFile;
        QTest::newRow("not ours to read") << "unreadable"
                                          << "" << ErrorKind::noReadPermission;
    }
    void read()
    {
        QFETCH(QString, what);
        QFETCH(QString, days);
        QFETCH(ErrorKind, error);
        QString path = m_dir->filePath(QStringLiteral("chosen.csv"));
        if (what == u"file" || what == u"unreadable") {
            QVERIFY(putFile(path, "date,knocks\n2026-12-15,3\n"));
        } else if (what == u"empty") {
            // Writing no bytes returns 0, which equals the size, so putFile succeeds and leaves an
            // empty file.
            QVERIFY(putFile(path, {}));
        } else if (what == u"most" || what == u"over") {
            // Blank lines, as many as the reader takes, or one more.
            QVERIFY(putFile(path, QByteArray(CsvImport::maxBytes + (what == u"over" ? 1 : 0), '\n')));
        } else if (what == u"folder") {
            QVERIFY(QDir().mkpath(path));
        } else if (what == u"fifo") {
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        } else if (what.startsWith(u'/')) {
            path = what;
        }
        if (what == u"unreadable") {
            if (::geteuid() == 0)
                QSKIP("root reads any file");
            // With only the write bit left, opening for reading is refused even to the owner.
            QVERIFY(QFile::setPermissions(path, QFileDevice::WriteOwner));
        }
        PooledUserFiles files;
        // The spy is there before the request. Its wait() only sees a signal emitted while it
        // waits, so the answer has to come through the event loop and not from inside readDays.
        QSignalSpy read(&files, &UserFiles::daysRead);
        files.readDays(path, QDate(2026, 12, 17));
        QVERIFY(read.wait());
        QCOMPARE(read.size(), 1);
        QCOMPARE(read[0][0].toString(), path);
        const auto result = read[0][1].value<CsvImport::Result>();
        QStringList got;
        for (const auto& [day, knocks] : result.days)
            got << day.toString(Qt::ISODate) + u'=' + QString::number(knocks);
        QCOMPARE(got.join(u' '), days);
        // Holds for the failing rows as well: what went wrong with the file is told by the
        // signal's third argument, not by the import result.
        QCOMPARE(result.error, QString());
        QCOMPARE(read[0][2].value<ErrorKind>(), error);
    }

    void write_data()
    {
        QTest::addColumn<QString>("where");
        QTest::addColumn<ErrorKind>("error");

        QTest::newRow("a new file") << "new" << ErrorKind::none;
        QTest::newRow("over an old file") << "old" << ErrorKind::none;
        // Replaced by the new file, never opened (its open would wait).
        QTest::newRow("over a FIFO") << "fifo" << ErrorKind::none;
        // The target does not exist beforehand, so the write has to create it. Reading x.csv back
        // follows the link, and isSymLink below shows that the link itself was not replaced.
        QTest::newRow("through a link, which stays") << "link" << ErrorKind::none;
        // A name that write() does not know is taken as a path below the temporary folder; here
        // the folder "missing" is never made.
        QTest::newRow("no such folder") << "missing/x.csv" << ErrorKind::folderNotFound;
        QTest::newRow("a folder in its place") << "folder" << ErrorKind::notAFile;
        QTest::newRow("a folder not ours to write") << "readonly" << ErrorKind::noWritePermission;
    }
    void write()
    {
        QFETCH(QString, where);
        QFETCH(ErrorKind, error);
        QString path = m_dir->filePath(QStringLiteral("x.csv"));
        if (where == u"old")
            QVERIFY(putFile(path, "before"));
        else if (where == u"fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (where == u"link")
            QVERIFY(QFile::link(m_dir->filePath(QStringLiteral("target.csv")), path));
        else if (where == u"folder")
            QVERIFY(QDir().mkpath(path + QStringLiteral("/inside")));
        else if (where == u"readonly") {
            if (::geteuid() == 0)
                QSKIP("root writes anywhere");
            // The old file itself stays writable and only its folder is closed, so writing
            // straight into the file would succeed and fail this row. The old bytes must survive
            // the refusal.
            QVERIFY(putFile(path, "before"));
            QVERIFY(QFile::setPermissions(m_dir->path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        } else if (where != u"new")
            path = m_dir->filePath(where);
        PooledUserFiles files;
        QSignalSpy written(&files, &UserFiles::written);
        files.write(path, "date,knocks\n2026-12-16,108\n");
        QVERIFY(written.wait());
        QCOMPARE(written[0][0].toString(), path);
        QCOMPARE(written[0][1].value<ErrorKind>(), error);
        if (error == ErrorKind::none)
            QCOMPARE(bytesOf(path), QByteArray("date,knocks\n2026-12-16,108\n"));
        else if (where == u"readonly")
            QCOMPARE(bytesOf(path), QByteArray("before"));
        // True for the link row alone; in the others the path must not have become a link.
        QCOMPARE(QFileInfo(path).isSymLink(), where == u"link");
        // Nothing half-written is left beside it.
        QFile::setPermissions(m_dir->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QCOMPARE(QDir(m_dir->path()).entryList({QStringLiteral("*.tmp-*")}, QDir::Files), QStringList());
    }

    // A person's file, not the app's: as readable as their other new files, or as it was.
    void exportsKeepThePersonsMode()
    {
        // With a fixed mask the mode of a new file is known: 0666 without 022 is 0644. The mask
        // belongs to the whole process, so the old one is put back after the writes.
        const mode_t before = ::umask(022);
        const QString fresh = m_dir->filePath(QStringLiteral("fresh.csv"));
        const QString kept = m_dir->filePath(QStringLiteral("kept.csv"));
        QVERIFY(putFile(kept, "before"));
        // 0600 differs from the 0644 a new file gets, so a replacement that lost the old mode
        // would show.
        QVERIFY(QFile::setPermissions(kept, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QCOMPARE(PooledUserFiles::writeNow(fresh, "a"), ErrorKind::none);
        QCOMPARE(PooledUserFiles::writeNow(kept, "b"), ErrorKind::none);
        ::umask(before);
        struct stat info {};
        QCOMPARE(::stat(QFile::encodeName(fresh).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, mode_t(0644));
        QCOMPARE(::stat(QFile::encodeName(kept).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, mode_t(0600));
    }

    // While the disk takes its time, the caller's event loop goes on, and the answers come in the order asked.
    void theEventLoopTurnsWhileTheDiskIsSlow()
    {
        // Both semaphores are declared before files and so destroyed after it, because the
        // function given to it refers to them.
        QSemaphore held;
        QSemaphore entered;
        PooledUserFiles files(nullptr, [&held, &entered] {
            entered.release();
            // Bounded, so that a caller that waits on the disk fails here rather than hangs.
            held.tryAcquire(1, 10000);
        });
        QSignalSpy written(&files, &UserFiles::written);
        QSignalSpy read(&files, &UserFiles::daysRead);
        const QString path = m_dir->filePath(QStringLiteral("slow.csv"));
        files.write(path, "date,knocks\n2026-12-15,3\n");
        files.readDays(path, QDate(2026, 12, 17));
        // Makes sure that work has begun before ticks are counted; otherwise the loop might turn
        // merely because nothing had started.
        QVERIFY(entered.tryAcquire(1, 5000));
        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, this, [&ticks] { ++ticks; });
        timer.start(10);
        QTRY_VERIFY(ticks >= 5);
        QCOMPARE(written.size(), 0);
        QCOMPARE(read.size(), 0);
        // One permit for the write and one for the read, as each passes through the function
        // above.
        held.release(2);
        QTRY_COMPARE(read.size(), 1);
        // The write was asked first, so once the read has answered, its answer must be here
        // already.
        QCOMPARE(written.size(), 1);
        QCOMPARE(written[0][1].value<ErrorKind>(), ErrorKind::none);
        // One day is found only if the read ran after the write had put the file in place.
        QCOMPARE(read[0][1].value<CsvImport::Result>().days.size(), std::size_t(1));
    }

private:
    ConsoleCapture m_capture;
    std::optional<QTemporaryDir> m_dir;
};

QTEST_GUILESS_MAIN(TestPooledUserFiles)
#include "tst_pooleduserfiles.moc"
