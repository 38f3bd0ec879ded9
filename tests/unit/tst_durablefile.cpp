/*
 * Exercises DurableFile on a real temporary directory: writing a file so that it is replaced whole
 * or not at all, giving private files and directories their modes, and moving a file aside under a
 * free name. Its functions report failure through a message, and an empty string means success.
 * Each test gets a fresh directory from init, and the helpers look at the disk directly, without
 * going through DurableFile.
 */
#include "durablefile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace klb;

namespace {

// A file that cannot be opened gives "<missing>", so that it is not mistaken for an empty one.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// The file is closed when the function returns, so the bytes are on hand for whoever opens the
// path next.
bool put(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Returns the permission bits, or -1 when nothing has the name. lstat looks at a link itself and
// not at what it points to.
int modeOf(const QString& path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

} // namespace

class TestDurableFile final : public QObject {
    Q_OBJECT

private slots:
    // The usual umask, under which new files are 0644 unless made otherwise.
    void initTestCase() { ::umask(022); }
    // Replacing the value destroys the previous QTemporaryDir, which removes its directory with
    // all its contents.
    void init() { m_dir.emplace(); }

    // The rows pair a way of writing with the mode of the file it replaces. Private writes end at
    // 0600 even over a 0644 file, while a plain write follows the umask for a new file and keeps
    // the mode of an old one.
    void privateFilesAndDirectories_data()
    {
        QTest::addColumn<QString>("writer");
        QTest::addColumn<int>("oldMode"); // -1: no old file
        QTest::addColumn<int>("expected");
        QTest::newRow("new private file") << "private" << -1 << 0600;
        QTest::newRow("own file rewritten private") << "private" << 0644 << 0600;
        QTest::newRow("new file by a writer of a name") << "with" << -1 << 0600;
        QTest::newRow("export keeps the usual mode") << "plain" << -1 << 0644;
        QTest::newRow("export keeps the old file's mode") << "plain" << 0640 << 0640;
    }
    void privateFilesAndDirectories()
    {
        QFETCH(QString, writer);
        QFETCH(int, oldMode);
        QFETCH(int, expected);
        // Neither a nor b exists yet, so both are created by the call and both must be 0700, not
        // just the last.
        const QString dir = m_dir->filePath(QStringLiteral("a/b"));
        QCOMPARE(DurableFile::makePrivateDirectory(dir), QString());
        QCOMPARE(modeOf(m_dir->filePath(QStringLiteral("a"))), 0700);
        QCOMPARE(modeOf(dir), 0700);
        const QString path = dir + QStringLiteral("/file");
        if (oldMode >= 0) {
            QVERIFY(put(path, "old"));
            // Set explicitly, as creating the file under the umask would always give 0644.
            QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(oldMode)) == 0);
        }
        QString error;
        if (writer == u"private")
            error = DurableFile::writePrivate(path, "new");
        else if (writer == u"plain")
            error = DurableFile::write(path, "new");
        else
            error = DurableFile::writeWith(path, [](const QString& temporary) {
                // The callback creates the temporary file itself with an ordinary open, which
                // alone would give 0644; the expected 0600 shows that writeWith sees to the mode.
                return put(temporary, "new") ? QString() : QStringLiteral("cannot write");
            });
        QCOMPARE(error, QString());
        QCOMPARE(contents(path), QByteArray("new"));
        QCOMPARE(modeOf(path), expected);
        // Hidden files are listed too, so a leftover temporary with a leading dot would show up.
        QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{"file"});
    }

    // Only directories that the call creates become private. One that was there before may be
    // shared with others, so its 0755 has to survive.
    void existingDirectoryKeepsItsMode()
    {
        const QString dir = m_dir->filePath(QStringLiteral("shared"));
        QVERIFY(QDir().mkdir(dir));
        QVERIFY(::chmod(QFile::encodeName(dir).constData(), 0755) == 0);
        QCOMPARE(DurableFile::makePrivateDirectory(dir + QStringLiteral("/mine")), QString());
        QCOMPARE(modeOf(dir), 0755);
        QCOMPARE(modeOf(dir + QStringLiteral("/mine")), 0700);
        QVERIFY(put(m_dir->filePath(QStringLiteral("plain")), "x"));
        // An ordinary file already has the name, so no directory can be made and a message must
        // come back.
        QVERIFY(!DurableFile::makePrivateDirectory(m_dir->filePath(QStringLiteral("plain"))).isEmpty());
    }

    void failedFillLeavesTheOldFile()
    {
        const QString path = m_dir->filePath(QStringLiteral("copy.sqlite"));
        QVERIFY(put(path, "before"));
        // The callback leaves a partly written temporary file behind and reports failure. Its
        // message must come back unchanged, the old file must stay, and the partial file must be
        // removed.
        const QString error = DurableFile::writeWith(path, [](const QString& temporary) {
            put(temporary, "half");
            return QStringLiteral("disk full");
        });
        QCOMPARE(error, QStringLiteral("disk full"));
        QCOMPARE(contents(path), QByteArray("before"));
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"copy.sqlite"});
    }

    void writeReplacesWhole()
    {
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("sub")));
        const QString path = m_dir->filePath(QStringLiteral("sub/file.json"));
        QCOMPARE(DurableFile::write(path, "first"), QString());
        QCOMPARE(contents(path), QByteArray("first"));
        QCOMPARE(DurableFile::write(path, "second, longer"), QString());
        QCOMPARE(contents(path), QByteArray("second, longer"));
        // Nothing of the temporary file is left beside it.
        QCOMPARE(QDir(m_dir->filePath(QStringLiteral("sub"))).entryList(QDir::Files), QStringList{"file.json"});
    }

    void writeThatFailsLeavesTheOldFile()
    {
        const QString path = m_dir->filePath(QStringLiteral("file.json"));
        QVERIFY(put(path, "before"));
        // Without write permission on the directory no temporary file can be created in it, so the
        // write has to fail before it reaches the old file.
        QVERIFY(QFile::setPermissions(m_dir->path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        const QString error = DurableFile::write(path, "after");
        // Restored before any check, because a failed check or a skip leaves the function at once
        // and the temporary directory could then not be removed.
        QFile::setPermissions(m_dir->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        // Permission bits do not stop root, so the write would succeed and there would be no
        // failure to test.
        if (::geteuid() == 0)
            QSKIP("root writes into a read-only directory");
        QVERIFY(!error.isEmpty());
        QCOMPARE(contents(path), QByteArray("before"));
    }

    // What stands in the way of a new name, and what has the new name afterwards.
    void setAsideNeverOverwrites_data()
    {
        QTest::addColumn<QStringList>("taken");      // names beside the file, each holding "taken"
        QTest::addColumn<QStringList>("companions"); // suffixes that follow the file
        QTest::addColumn<QString>("expected");       // the suffix of the new name after ".unreadable-<time>"
        // In the taken names %1 stands for the full path with its time stamp, filled in by the
        // test.
        QTest::newRow("free") << QStringList{} << QStringList{} << "";
        QTest::newRow("name taken") << QStringList{"%1"} << QStringList{} << "-2";
        QTest::newRow("two names taken") << QStringList{"%1", "%1-2"} << QStringList{} << "-3";
        // The file's own new name is free, but the companion's is not. Both must move to the same
        // suffix to remain a set, so the file takes -2 as well.
        QTest::newRow("a companion's name taken") << QStringList{"%1-wal"} << QStringList{"-wal"} << "-2";
        // A check that follows links would report this name as free, since the target does not
        // exist, though the name is in use.
        QTest::newRow("dangling link has the name") << QStringList{"link:%1"} << QStringList{} << "-2";
    }
    void setAsideNeverOverwrites()
    {
        QFETCH(QStringList, taken);
        QFETCH(QStringList, companions);
        QFETCH(QString, expected);
        const QString path = m_dir->filePath(QStringLiteral("record.sqlite"));
        QVERIFY(put(path, "mine"));
        for (const QString& suffix : companions)
            QVERIFY(put(path + suffix, "mine" + suffix.toUtf8()));
        // The stamp is the time of the call: taken names are made for this second and the next.
        QStringList stamps;
        // The clock may tick over between here and the call, so the names are occupied for both
        // seconds, and the result may carry either stamp.
        for (int s = 0; s < 2; ++s)
            stamps << path + QStringLiteral(".unreadable-") +
                          QDateTime::currentDateTime().addSecs(s).toString(QStringLiteral("yyyyMMdd-HHmmss"));
        for (const QString& stamp : stamps) {
            for (QString name : taken) {
                // mid(5) drops the "link:" marker before the stamp is filled in. The target
                // "nowhere" is never created, which leaves the link dangling.
                if (name.startsWith(QLatin1String("link:")))
                    QVERIFY(QFile::link(m_dir->filePath(QStringLiteral("nowhere")), name.mid(5).arg(stamp)));
                else
                    QVERIFY(put(name.arg(stamp), "taken"));
            }
        }
        const DurableFile::SetAside aside = DurableFile::setAside(path, companions);
        QCOMPARE(aside.error, QString());
        QVERIFY2(aside.path == stamps[0] + expected || aside.path == stamps[1] + expected, qPrintable(aside.path));
        QVERIFY(!QFileInfo::exists(path));
        QCOMPARE(contents(aside.path), QByteArray("mine"));
        for (const QString& suffix : companions) {
            QVERIFY(!QFileInfo::exists(path + suffix));
            QCOMPARE(contents(aside.path + suffix), "mine" + suffix.toUtf8());
        }
        // The files that stood in the way must be untouched. Links are left out because reading
        // one would follow it to a target that does not exist.
        for (const QString& stamp : stamps) {
            for (const QString& name : taken) {
                if (!name.startsWith(QLatin1String("link:")))
                    QCOMPARE(contents(name.arg(stamp)), QByteArray("taken"));
            }
        }
    }

    void setAsideKeepsAFileItCannotRead()
    {
        const QString path = m_dir->filePath(QStringLiteral("preferences.json"));
        QVERIFY(put(path, "secret"));
        // With no permissions at all the file cannot be opened for copying by an ordinary user.
        // Renaming still works, since that needs rights on the directory and not on the file.
        QVERIFY(QFile::setPermissions(path, {}));
        const DurableFile::SetAside aside = DurableFile::setAside(path);
        QCOMPARE(aside.error, QString());
        // Read permission is given back only so that the test can look at the contents.
        QVERIFY(QFile::setPermissions(aside.path, QFileDevice::ReadOwner));
        QCOMPARE(contents(aside.path), QByteArray("secret"));
    }

    // With nothing to move, the new path stays empty, the message names the file, and no entry may
    // appear in the directory.
    void setAsideOfNothingSaysWhy()
    {
        const DurableFile::SetAside aside = DurableFile::setAside(m_dir->filePath(QStringLiteral("absent")));
        QVERIFY(aside.path.isEmpty());
        QVERIFY(aside.error.contains(QStringLiteral("absent")));
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{});
    }

private:
    // Optional so that init can put a new directory in place for each test.
    std::optional<QTemporaryDir> m_dir;
};

QTEST_GUILESS_MAIN(TestDurableFile)
#include "tst_durablefile.moc"
