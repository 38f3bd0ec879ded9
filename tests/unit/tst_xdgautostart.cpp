#include "xdgautostart.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace klb;

namespace {
const QString appId = QStringLiteral("com.example.koulingban");
} // namespace

class TestXdgAutostart final : public QObject {
    Q_OBJECT

private slots:
    // On writes a desktop entry whose Exec line gives back the program's path, however it is
    // spelt; off removes it. The directory is made when missing.
    void writesAndRemoves_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QString>("execLine");
        QTest::newRow("plain") << "/usr/bin/koulingban"
                               << "Exec=/usr/bin/koulingban --autostart";
        QTest::newRow("space") << "/opt/my apps/koulingban"
                               << "Exec=\"/opt/my apps/koulingban\" --autostart";
        QTest::newRow("shell characters") << "/opt/$HOME`x`/a\"b"
                                          << "Exec=\"/opt/\\\\$HOME\\\\`x\\\\`/a\\\\\"b\" --autostart";
        QTest::newRow("percent") << "/opt/100%/koulingban"
                                 << "Exec=/opt/100%%/koulingban --autostart";
        QTest::newRow("backslash") << "/opt/a\\b"
                                   << "Exec=\"/opt/a\\\\\\\\b\" --autostart";
    }
    void writesAndRemoves()
    {
        QFETCH(QString, program);
        QFETCH(QString, execLine);
        QTemporaryDir home;
        const QString dir = home.path() + QStringLiteral("/config/autostart");
        XdgAutostart entry(dir, appId, program);
        QVERIFY(!entry.isSet());
        QCOMPARE(entry.set(true), QString());
        QVERIFY(entry.isSet());
        QCOMPARE(entry.filePath(), dir + QStringLiteral("/com.example.koulingban.desktop"));
        QFile file(entry.filePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
        QCOMPARE(lines.first(), QStringLiteral("[Desktop Entry]"));
        QVERIFY2(lines.contains(execLine), qPrintable(lines.join(u'|')));
        QVERIFY(lines.contains(QStringLiteral("Type=Application")));
        QVERIFY(lines.contains(QStringLiteral("Name=叩灵板")));
        // Named in Traditional where the desktop's language is; the entry as a desktop reads it.
        QVERIFY(lines.contains(QStringLiteral("Name[zh_TW]=叩靈板")));
        QVERIFY(lines.contains(QStringLiteral("Name[zh_HK]=叩靈板")));
        QProcess validate;
        validate.start(QStringLiteral("desktop-file-validate"), {entry.filePath()});
        QVERIFY2(validate.waitForFinished(), "desktop-file-validate (desktop-file-utils) did not run");
        QVERIFY2(validate.exitCode() == 0 && validate.readAll().isEmpty(), qPrintable(lines.join(u'|')));
        // Nothing but the one file, no temporary left beside it.
        QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden), QStringList{appId + QStringLiteral(".desktop")});
        // Turned on again: the same entry, still one file.
        QCOMPARE(entry.set(true), QString());
        QCOMPARE(QDir(dir).entryList(QDir::Files | QDir::Hidden).size(), 1);
        QCOMPARE(entry.set(false), QString());
        QVERIFY(!entry.isSet());
        QVERIFY(QDir(dir).entryList(QDir::Files | QDir::Hidden).isEmpty());
        // Off when already off is done, not an error.
        QCOMPARE(entry.set(false), QString());
    }

    // A path no Exec line can carry, or a directory that cannot be made, writes nothing and says why.
    void refuses_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<bool>("blockedDir");
        QTest::newRow("line break") << "/opt/a\nExec=/bin/evil" << false;
        QTest::newRow("relative") << "koulingban" << false;
        QTest::newRow("directory is a file") << "/usr/bin/koulingban" << true;
    }
    void refuses()
    {
        QFETCH(QString, program);
        QFETCH(bool, blockedDir);
        QTemporaryDir home;
        QString dir = home.path() + QStringLiteral("/autostart");
        if (blockedDir) {
            QFile blocker(dir);
            QVERIFY(blocker.open(QIODevice::WriteOnly));
        }
        XdgAutostart entry(dir, appId, program);
        QVERIFY(!entry.set(true).isEmpty());
        QVERIFY(!entry.isSet());
        QVERIFY(!QFile::exists(dir + QStringLiteral("/com.example.koulingban.desktop")));
    }
};

QTEST_GUILESS_MAIN(TestXdgAutostart)
#include "tst_xdgautostart.moc"
