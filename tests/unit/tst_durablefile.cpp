#include "durablefile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <optional>
#include <unistd.h>

using namespace klb;

namespace {

QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool put(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

} // namespace

class TestDurableFile final : public QObject {
    Q_OBJECT

private slots:
    void init() { m_dir.emplace(); }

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
        QVERIFY(QFile::setPermissions(m_dir->path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        const QString error = DurableFile::write(path, "after");
        QFile::setPermissions(m_dir->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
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
        QTest::newRow("free") << QStringList{} << QStringList{} << "";
        QTest::newRow("name taken") << QStringList{"%1"} << QStringList{} << "-2";
        QTest::newRow("two names taken") << QStringList{"%1", "%1-2"} << QStringList{} << "-3";
        QTest::newRow("a companion's name taken") << QStringList{"%1-wal"} << QStringList{"-wal"} << "-2";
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
        for (int s = 0; s < 2; ++s)
            stamps << path + QStringLiteral(".unreadable-") +
                          QDateTime::currentDateTime().addSecs(s).toString(QStringLiteral("yyyyMMdd-HHmmss"));
        for (const QString& stamp : stamps) {
            for (QString name : taken) {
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
        QVERIFY(QFile::setPermissions(path, {}));
        const DurableFile::SetAside aside = DurableFile::setAside(path);
        QCOMPARE(aside.error, QString());
        QVERIFY(QFile::setPermissions(aside.path, QFileDevice::ReadOwner));
        QCOMPARE(contents(aside.path), QByteArray("secret"));
    }

    void setAsideOfNothingSaysWhy()
    {
        const DurableFile::SetAside aside = DurableFile::setAside(m_dir->filePath(QStringLiteral("absent")));
        QVERIFY(aside.path.isEmpty());
        QVERIFY(aside.error.contains(QStringLiteral("absent")));
        QCOMPARE(QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{});
    }

private:
    std::optional<QTemporaryDir> m_dir;
};

QTEST_GUILESS_MAIN(TestDurableFile)
#include "tst_durablefile.moc"
