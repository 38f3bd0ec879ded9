#include "consolecapture.h"
#include "inisettingsstore.h"
#include "settings.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace klb;
using klb::test::ConsoleCapture;

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class TestIniSettingsStore final : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        m_dir.emplace();
        m_path = m_dir->filePath(QStringLiteral("koulingban.conf"));
        m_capture.into(&m_lines);
    }
    void cleanup() { m_capture.release(); }

    // A drag of the volume slider, fifty steps as fast as the events come: one write or two, not fifty.
    void aDragIsAFewWrites()
    {
        IniSettingsStore store(m_path);
        Settings settings(store);
        for (int volume = 99; volume >= 50; --volume) {
            settings.setKnockVolume(volume);
            QCoreApplication::processEvents();
        }
        QCOMPARE(settings.knockVolume(), 50);
        QTRY_VERIFY(readAll(m_path).contains("knockVolume=50"));
        store.flush();
        QVERIFY2(store.writes() <= 2, qPrintable(QStringLiteral("%1 writes").arg(store.writes())));
    }

    // Kept in memory at once; on disk after the pause, or when flushed, whichever comes first.
    void writtenAfterThePause()
    {
        IniSettingsStore store(m_path, std::chrono::hours(1));
        Settings settings(store);
        settings.setRoundSize(108);
        settings.setRoundBell(false);
        QCOMPARE(settings.roundSize(), 108);
        QCoreApplication::processEvents();
        QVERIFY(!QFile::exists(m_path));
        QCOMPARE(store.writes(), 0);
        store.flush();
        QCOMPARE(store.writes(), 1);
        const QSettings file(m_path, QSettings::IniFormat);
        QCOMPARE(file.value(Settings::roundSizeKey).toInt(), 108);
        QCOMPARE(file.value(Settings::roundBellKey).toString(), QStringLiteral("false"));
    }

    // Quit right after a change: the store goes, and the change is on disk.
    void aChangeRightBeforeQuitIsKept()
    {
        {
            IniSettingsStore store(m_path);
            Settings settings(store);
            settings.setChantVolume(30);
            settings.setKnockAnywhereShortcut(QStringLiteral("Ctrl+Alt+J"));
            settings.resetTrayIcon();
        }
        IniSettingsStore store(m_path);
        const Settings settings(store);
        QCOMPARE(settings.chantVolume(), 30);
        QCOMPARE(settings.knockAnywhereShortcut(), QStringLiteral("Ctrl+Alt+J"));
    }

    // SIGTERM in the middle of a drag, as a logout sends it: the last value set is the one on disk.
    void sigtermInADragKeepsTheLastValue()
    {
        const QString dragger = QCoreApplication::applicationDirPath() + QStringLiteral("/settings_dragger");
        QVERIFY(QFile::exists(dragger));
        QProcess child;
        QByteArray output;
        child.start(dragger, {m_path});
        QVERIFY(child.waitForStarted());
        const auto lines = [&] {
            output += child.readAllStandardOutput();
            return output.count('\n');
        };
        QTRY_VERIFY_WITH_TIMEOUT(lines() >= 5, 5000);
        const qsizetype before = lines();
        QTRY_VERIFY_WITH_TIMEOUT(lines() > before, 2000); // still dragging
        child.terminate();
        QVERIFY(child.waitForFinished(5000));
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), 0);
        lines();
        const QList<QByteArray> values = output.trimmed().split('\n');
        const QSettings file(m_path, QSettings::IniFormat);
        QCOMPARE(file.value(Settings::knockVolumeKey).toString(), QString::fromLatin1(values.last()));
    }

    // Only the keys changed are written: a bad value written by hand, another group, and the
    // window's state written into the same file meanwhile, all stay as they are.
    void onlyTheChangedKeysAreWritten()
    {
        writeAll(m_path, "[sound]\nknockVolume=loud\n[count]\nroundSize=many\n");
        IniSettingsStore store(m_path, std::chrono::hours(1));
        Settings settings(store);
        QCOMPARE(settings.knockVolume(), 100);
        {
            // As WindowPlacement saves the window's place at quit.
            QSettings windowState(m_path, QSettings::IniFormat);
            windowState.setValue(QStringLiteral("window/geometry"), QRect(1, 2, 300, 400));
        }
        settings.setDailyGoal(500);
        store.flush();
        const QByteArray text = readAll(m_path);
        QVERIFY2(text.contains("knockVolume=loud"), text.constData());
        QVERIFY2(text.contains("roundSize=many"), text.constData());
        QVERIFY2(text.contains("dailyGoal=500"), text.constData());
        const QSettings file(m_path, QSettings::IniFormat);
        QCOMPARE(file.value(QStringLiteral("window/geometry")).toRect(), QRect(1, 2, 300, 400));
    }

    // A file that cannot be written is said once; the settings hold in memory meanwhile, and are
    // written with the first change once the file can be.
    void cannotSaveIsSaidOnce()
    {
        // A file where its folder should be: not even root can write under it.
        writeAll(m_dir->filePath(QStringLiteral("blocked")), "");
        const QString path = m_dir->filePath(QStringLiteral("blocked/koulingban.conf"));
        IniSettingsStore store(path, std::chrono::hours(1));
        Settings settings(store);
        settings.setRoundSize(54);
        store.flush();
        QCOMPARE(m_lines.filter(QStringLiteral("cannot save")).size(), 1);
        settings.setRoundSize(27);
        store.flush();
        QCoreApplication::processEvents();
        QCOMPARE(m_lines.filter(QStringLiteral("cannot save")).size(), 1);
        QCOMPARE(settings.roundSize(), 27);
        QCOMPARE(store.writes(), 2);
        QVERIFY(QFile::remove(m_dir->filePath(QStringLiteral("blocked"))));
        QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("blocked")));
        settings.setDailyGoal(1000);
        store.flush();
        QCOMPARE(m_lines.filter(QStringLiteral("saved again")).size(), 1);
        const QSettings file(path, QSettings::IniFormat);
        QCOMPARE(file.value(Settings::roundSizeKey).toInt(), 27);
        QCOMPARE(file.value(Settings::dailyGoalKey).toInt(), 1000);
    }

private:
    std::optional<QTemporaryDir> m_dir;
    QString m_path;
    QStringList m_lines;
    ConsoleCapture m_capture;
};

QTEST_GUILESS_MAIN(TestIniSettingsStore)
#include "tst_inisettingsstore.moc"
