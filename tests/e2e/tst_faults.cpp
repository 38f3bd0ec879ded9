// The real binary under faults from outside, in a real window on a private Xvfb: its sound server
// killed and started again, data it cannot save, a preference file it cannot read, kill -9 while
// knocks pour in.
#include "diskloader.h"
#include "e2etest.h"
#include "myapp.h"
#include "noticeoverlay.h"
#include "sinkrecorder.h"
#include "sounddecoder.h"
#include "soundserver.h"
#include "sqliterecord.h"
#include "systemclock.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace klb;

namespace {

// Who the app runs as when permissions must hold: root ignores them.
constexpr uid_t nobody = 65534;

bool runningAsRoot()
{
    return ::geteuid() == 0;
}

// What the app said on its console, without the knock animation's trace.
QStringList said(const QByteArray& output)
{
    static const QRegularExpression subsystem(QStringLiteral("^[a-z][a-z -]*: "));
    return QString::fromUtf8(output).split(u'\n', Qt::SkipEmptyParts).filter(subsystem);
}

// Every line matches its pattern, in order, and there are no others.
bool saysExactly(const QStringList& lines, const QStringList& patterns)
{
    if (lines.size() != patterns.size())
        return false;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!QRegularExpression(patterns[i]).match(lines[i]).hasMatch())
            return false;
    }
    return true;
}

// Every path under dir with what it holds, so that a change anywhere shows.
QMap<QString, QByteArray> tree(const QString& dir)
{
    QMap<QString, QByteArray> found;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        QByteArray what = info.isDir() ? QByteArray("dir ") : QByteArray("file ");
        what += QByteArray::number(int(info.permissions()), 16);
        QFile file(path);
        if (info.isFile() && file.open(QIODevice::ReadOnly))
            what += ' ' + file.readAll();
        found.insert(QDir(dir).relativeFilePath(path), what);
    }
    return found;
}

// The tree without the practice record and its daily backups, which have their own tests and live beside
// the preference file.
QMap<QString, QByteArray> withoutRecord(QMap<QString, QByteArray> files)
{
    files.removeIf([](const auto& entry) {
        return QFileInfo(entry.key()).fileName().startsWith(QStringLiteral("practice-record.sqlite")) ||
               entry.key().endsWith(QStringLiteral("/backups")) || entry.key().contains(QStringLiteral("/backups/"));
    });
    return files;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return QDir().mkpath(QFileInfo(path).absolutePath()) && file.open(QIODevice::WriteOnly) &&
           file.write(bytes) == bytes.size();
}

// The merit in the preference file, or -1 when the file is not whole.
qint64 storedCredit(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject())
        return -1;
    return doc.object().value(QStringLiteral("koulingban.credit")).toInteger(-1);
}

// A directory everyone may read and no one but root may write to.
bool makeReadOnly(const QString& path)
{
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                           QFileDevice::ExeGroup | QFileDevice::ReadOther | QFileDevice::ExeOther);
}

bool makeReachable(const QString& path)
{
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                           QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                           QFileDevice::ExeOther);
}

bool makeWritableForAll(const QString& path)
{
    return QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                           QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                           QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther);
}

const QString savingFails = QStringLiteral("^preference store: cannot save .*; counting goes on in memory$");
const QString savingWorks = QStringLiteral("^preference store: saving .* works again$");
const QString noLock =
    QStringLiteral("^single instance: cannot lock .*; the (lock beside the local socket|local socket alone) keeps one "
                   "copy running$");
const QString noDataDir = QStringLiteral("^start-up: cannot register user directories: no writable data directory");
const QString silent = QStringLiteral("^sound: .*; staying silent$");
const QString soundBack = QStringLiteral("^sound: the audio output is back$");

// The store's banner, seen in a grab by its colour, which nothing else on the knock screen has.
int pixelsOf(const QImage& window, QRgb colour)
{
    colour |= 0xFF000000;
    int found = 0;
    for (int y = 0; y < window.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(window.constScanLine(y));
        for (int x = 0; x < window.width(); ++x)
            found += (line[x] | 0xFF000000) == colour;
    }
    return found;
}

bool showsBanner(const QImage& window)
{
    return pixelsOf(window, MyApp::theme().errorContainer) > window.width() * 20;
}

// A notice along the bottom edge (声音设备不可用 here: the test shows no other).
bool showsNotice(const QImage& window)
{
    return pixelsOf(window, MyApp::theme().inverseSurface) > window.width() * 10;
}

} // namespace

class TestFaults final : public E2eTest {
    Q_OBJECT

public:
    using E2eTest::E2eTest;

private slots:
    void soundServerComesAndGoes_data();
    void soundServerComesAndGoes();
    void unsavableData_data();
    void unsavableData();
    void unreadableFileIsNeverOverwritten_data();
    void unreadableFileIsNeverOverwritten();
    void aFifoInTheRecordsPlace();
    void killDuringFastClicks_data();
    void killDuringFastClicks();

private:
    QProcess* launchApp(bool unprivileged);
    bool knock(WId window, QPoint block, qint64* count);
    void prepareRun() override;
    void finishRun() override;

    QString m_appCopy;
};

void TestFaults::prepareRun()
{
    // No sound unless a case starts a server; none is looked for elsewhere.
    m_desk.environment().insert(QStringLiteral("PULSE_SERVER"),
                                QStringLiteral("unix:") + runDir().filePath(QStringLiteral("no-server.sock")));
}

// Whatever a case made unwritable goes all the same.
void TestFaults::finishRun()
{
    QDirIterator it(runDir().path(), QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext())
        makeWritableForAll(it.next());
}

// As root, the app runs as nobody, with its home, config and runtime directories its own and its
// data directory not; the binary is copied to where nobody can reach it.
QProcess* TestFaults::launchApp(bool unprivileged)
{
    if (!unprivileged || !runningAsRoot())
        return m_desk.launch();
    // A copy the other user can reach, with the modules it loads where they sit beside it in the build.
    const QString copyRoot = root() + QStringLiteral("/app");
    if (m_appCopy.isEmpty()) {
        const QString copy = copyRoot + QStringLiteral("/bin/koulingban");
        const QString modules = QFileInfo(QStringLiteral(KLB_APP)).absolutePath() + QStringLiteral("/../lib");
        if (!QDir().mkpath(copyRoot + QStringLiteral("/bin")) || !QFile::copy(QStringLiteral(KLB_APP), copy))
            return nullptr;
        QDirIterator it(modules, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString from = it.next();
            const QString to = copyRoot + QStringLiteral("/lib/") + QDir(modules).relativeFilePath(from);
            if (!QDir().mkpath(QFileInfo(to).absolutePath()) || !QFile::copy(from, to))
                return nullptr;
        }
        m_appCopy = copy;
    }
    QDirIterator dirs(copyRoot, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (dirs.hasNext())
        makeReachable(dirs.next());
    for (const QString& dir : {root(), copyRoot, runDir().path()})
        makeReachable(dir);
    for (const char* own : {"home", "config", "config/pulse", "runtime"}) {
        if (::chown(QFile::encodeName(runDir().filePath(QLatin1String(own))).constData(), nobody, nobody) != 0)
            return nullptr;
    }
    const QString id = QString::number(nobody);
    return m_desk.launch(QStringLiteral("setpriv"), {QStringLiteral("--reuid=") + id, QStringLiteral("--regid=") + id,
                                                     QStringLiteral("--clear-groups"), QStringLiteral("--pdeathsig"),
                                                     QStringLiteral("KILL"), QStringLiteral("--"), m_appCopy});
}

// One click on the woodblock, and the window shows the next count.
bool TestFaults::knock(WId window, QPoint block, qint64* count)
{
    m_desk.click(block, 1, 0);
    ++*count;
    return m_desk.waitForCount(window, *count);
}

void TestFaults::soundServerComesAndGoes_data()
{
    QTest::addColumn<bool>("serverAtStart");
    QTest::addColumn<bool>("killMidKnocks"); // while 20 knocks a second pour in
    QTest::addColumn<bool>("serverBack");
    QTest::addColumn<QStringList>("soundLines");
    QTest::newRow("no server at all") << false << false << false << QStringList{silent};
    QTest::newRow("killed while the mantra plays, and back") << true << false << true << QStringList{silent, soundBack};
    QTest::newRow("killed during fast knocks, and back") << true << true << true << QStringList{silent, soundBack};
    QTest::newRow("killed while the mantra plays, and gone") << true << false << false << QStringList{silent};
}

void TestFaults::soundServerComesAndGoes()
{
    QFETCH(bool, serverAtStart);
    QFETCH(bool, killMidKnocks);
    QFETCH(bool, serverBack);
    QFETCH(QStringList, soundLines);
    if (serverAtStart && !SoundServer::available())
        QSKIP("needs the sound server and parec");
    SoundServer server;
    std::optional<SinkRecorder> recorder;
    if (serverAtStart) {
        QVERIFY(server.start());
        m_desk.environment().insert(QStringLiteral("PULSE_SERVER"), server.address());
        recorder.emplace(server.address());
        QVERIFY(recorder->waitForSound());
    }
    QProcess* app = launchApp(false);
    QPoint block;
    const WId window = openWindow(app, &block);
    QVERIFY2(window, "no window appeared");
    QVERIFY(!showsBanner(m_desk.grab(window)));
    // With no server the first frame's warm-up has found that out already.
    if (serverAtStart)
        QVERIFY(!showsNotice(m_desk.grab(window)));
    qint64 count = 0;
    // A knock is heard when the recording holds the knock sound soon after the click; the mantra
    // alone comes to some 0.06 of it, the knock over the mantra to 0.7 and more.
    const QByteArray knockSound = SoundDecoder::decodeAsset(QStringLiteral("music/qorvane.mp3")).pcm;
    QVERIFY(!knockSound.isEmpty());
    const auto heardKnock = [&](qint64 clicked, qint64 shown) {
        return recorder->likeness(knockSound, recorder->frameAt(clicked), recorder->frameAt(shown + 300'000'000));
    };
    constexpr double knockLikeness = 0.5;

    qint64 clicked = SinkRecorder::now();
    QVERIFY(knock(window, block, &count));
    if (serverAtStart) {
        // The knock, and the mantra going on after it.
        const qint64 shown = SinkRecorder::now();
        QTRY_VERIFY_WITH_TIMEOUT(recorder->frames() > recorder->frameAt(shown) + SinkRecorder::Rate * 2, 5000);
        const double knocked = heardKnock(clicked, shown);
        QVERIFY2(knocked > knockLikeness, qPrintable(QStringLiteral("the knock was not heard: %1").arg(knocked)));
        const qint64 end = recorder->frames();
        const double mantra = SinkRecorder::peak(recorder->pcm(), end - SinkRecorder::Rate, end);
        QVERIFY2(mantra > 0.05, qPrintable(QStringLiteral("no mantra, peak %1").arg(mantra)));
        if (killMidKnocks) {
            const std::unique_ptr<QProcess> clicker = m_desk.startClicking(block, 20, 50);
            QTest::qWait(QRandomGenerator::global()->bounded(200, 800));
            server.kill();
            QVERIFY(clicker->waitForFinished(10000));
            count += 20;
            QVERIFY(m_desk.waitForCount(window, count));
        } else {
            server.kill();
        }
        QVERIFY(!server.isRunning());
        recorder.reset();
    }

    // The window says once that there is no sound, the switch staying on; counting and drawing go on.
    QTRY_VERIFY_WITH_TIMEOUT(showsNotice(m_desk.grab(window)), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!showsNotice(m_desk.grab(window)), NoticeOverlay::displayMs + 2000);
    for (int i = 0; i < 3; ++i)
        QVERIFY(knock(window, block, &count));
    QVERIFY(!showsNotice(m_desk.grab(window)));
    QCOMPARE(app->state(), QProcess::Running);

    if (serverBack) {
        QVERIFY(server.start());
        recorder.emplace(server.address());
        QVERIFY(recorder->waitForSound());
        // The engine tries again with a growing pause of a few seconds at most.
        QElapsedTimer knocking;
        knocking.start();
        int knocks = 0;
        double best = 0;
        while (best <= knockLikeness && knocking.elapsed() < 6000) {
            clicked = SinkRecorder::now();
            QVERIFY(knock(window, block, &count));
            const qint64 shown = SinkRecorder::now();
            ++knocks;
            QTest::qWait(400);
            best = std::max(best, heardKnock(clicked, shown));
        }
        QVERIFY2(best > knockLikeness,
                 qPrintable(QStringLiteral("%1 knocks in %2 ms after the server came back, none heard (%3)")
                                .arg(knocks)
                                .arg(knocking.elapsed())
                                .arg(best)));
        qInfo("sound came back at knock %d after the server, %lld ms on", knocks,
              static_cast<long long>(knocking.elapsed()));
    }

    quit(app);
    QCOMPARE(m_desk.storedCredit(), count);
    const QStringList lines = said(app->readAllStandardOutput()).filter(QRegularExpression(QStringLiteral("^sound: ")));
    QVERIFY2(saysExactly(lines, soundLines), qPrintable(lines.join(u'\n')));
    // The native output says a lost server in its own words: the app took the path asked for.
    if (serverAtStart && qEnvironmentVariable("KOULINGBAN_PIPEWIRE_NATIVE") == u"1")
        QVERIFY2(lines.value(0).contains(u"PipeWire server went away"), qPrintable(lines.join(u'\n')));
}

void TestFaults::unsavableData_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<qint64>("startCount");
    QTest::addColumn<bool>("writableAgain");
    QTest::addColumn<QStringList>("lines");
    QTest::newRow("data directory not writable")
        << "read-only" << qint64(5) << false << QStringList{noLock, savingFails};
    QTest::newRow("data directory writable again")
        << "read-only" << qint64(5) << true << QStringList{noLock, savingFails, savingWorks};
    QTest::newRow("data home not writable, nothing in it")
        << "read-only home" << qint64(0) << false << QStringList{noDataDir, savingFails};
    QTest::newRow("a directory in place of the file") << "directory" << qint64(0) << false << QStringList{savingFails};
}

void TestFaults::unsavableData()
{
    QFETCH(QString, fault);
    QFETCH(qint64, startCount);
    QFETCH(bool, writableAgain);
    QFETCH(QStringList, lines);
    const bool permissions = fault.startsWith(u"read-only");
    if (permissions && runningAsRoot() && !E2eDesktop::missingTool({QStringLiteral("setpriv")}).isEmpty())
        QSKIP("needs setpriv to run the app as another user");

    const QString dataHome = runDir().filePath(QStringLiteral("data"));
    const QString file = m_desk.preferenceFile();
    if (fault == u"read-only") {
        QVERIFY(writeFile(file, R"({"koulingban.credit":5,"other.key":"kept"})"));
        QVERIFY(writeFile(m_desk.dataDir() + QStringLiteral("/notes.txt"), "mine"));
        QVERIFY(makeReadOnly(m_desk.dataDir()));
    } else if (fault == u"read-only home") {
        QVERIFY(makeReadOnly(dataHome));
    } else {
        QVERIFY(writeFile(file + QStringLiteral("/keep.txt"), "mine"));
    }
    QMap<QString, QByteArray> before = tree(dataHome);

    QProcess* app = launchApp(permissions);
    QPoint block;
    const WId window = openWindow(app, &block);
    QVERIFY2(window, "no window appeared");
    qint64 count = startCount;
    QVERIFY(m_desk.waitForCount(window, count));
    QVERIFY(knock(window, block, &count));
    // Once a save has failed the window says so, above the woodblock.
    QTRY_VERIFY_WITH_TIMEOUT(showsBanner(m_desk.grab(window)), 5000);
    block = m_desk.woodblockCentre(window);
    for (int i = 0; i < 2; ++i)
        QVERIFY(knock(window, block, &count));
    // A second copy, which would count over this one, gives way to it, lock file or none.
    QProcess* second = launchApp(permissions);
    QVERIFY(second && second->waitForFinished(10000));
    QCOMPARE(second->exitCode(), 0);
    QVERIFY2(second->readAllStandardOutput().contains("is already running"), "the second copy did not give way");
    if (writableAgain) {
        QVERIFY(makeWritableForAll(m_desk.dataDir()));
        QVERIFY(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther |
                                                QFileDevice::WriteOther));
        QVERIFY(knock(window, block, &count));
        QTRY_COMPARE(m_desk.storedCredit(), count);
        QTRY_VERIFY_WITH_TIMEOUT(!showsBanner(m_desk.grab(window)), 5000);
    }
    quit(app);
    // Without a sound server here, it says so too.
    const QStringList all = said(app->readAllStandardOutput());
    const QStringList printed = all.filter(QRegularExpression(QStringLiteral("^(?!sound: |practice record: )")));
    QVERIFY2(saysExactly(printed, lines), qPrintable(printed.join(u'\n')));
    // The record says so once too, in its own time.
    const QStringList recordLines = all.filter(QRegularExpression(QStringLiteral("^practice record: ")));
    if (permissions)
        QVERIFY2(!recordLines.isEmpty() && recordLines.first().contains(QStringLiteral("cannot save")) &&
                     recordLines.filter(QStringLiteral("cannot save")).size() == 1,
                 qPrintable(recordLines.join(u'\n')));

    QMap<QString, QByteArray> after = withoutRecord(tree(dataHome));
    // Where nothing could be written, the record wrote nothing either.
    if (permissions && !writableAgain)
        QCOMPARE(tree(dataHome), before);
    if (writableAgain) {
        QCOMPARE(m_desk.storedCredit(), count);
        // The knocks the record held in memory went to it once it could write, at the latest on quitting.
        const SystemClock wallClock;
        SqliteRecord record(m_desk.dataDir() + QStringLiteral("/practice-record.sqlite"), wallClock);
        record.start();
        QTRY_VERIFY(record.isLoaded());
        QCOMPARE(record.tally().total(), count - startCount);
        QFile saved(file);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        QCOMPARE(QJsonDocument::fromJson(saved.readAll()).object().value(QStringLiteral("other.key")),
                 QJsonValue(QStringLiteral("kept")));
        // The file is saved anew in the directory made writable; all else is as it was.
        for (const QString& changed : {file, m_desk.dataDir()}) {
            before.remove(QDir(dataHome).relativeFilePath(changed));
            after.remove(QDir(dataHome).relativeFilePath(changed));
        }
    }
    QCOMPARE(after, before);
}

void TestFaults::unreadableFileIsNeverOverwritten_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("readable");
    QTest::addColumn<QString>("reason");
    const QByteArray torn = R"({"koulingban.credit":12,"koulingban.sou)";
    QJsonParseError error;
    (void)QJsonDocument::fromJson(torn, &error);
    QTest::newRow("torn") << torn << true << error.errorString();
    QTest::newRow("not an object") << QByteArray(R"([{"koulingban.credit":12}])") << true << "not a JSON object";
    QTest::newRow("not readable") << QByteArray(R"({"koulingban.credit":12})") << false << "Permission denied";
}

void TestFaults::unreadableFileIsNeverOverwritten()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, readable);
    QFETCH(QString, reason);
    if (!readable && runningAsRoot() && !E2eDesktop::missingTool({QStringLiteral("setpriv")}).isEmpty())
        QSKIP("needs setpriv to run the app as another user");
    const QString file = m_desk.preferenceFile();
    QVERIFY(writeFile(file, bytes));
    if (!readable) {
        QVERIFY(QFile::setPermissions(file, QFileDevice::WriteOwner));
        // Only the app's own restraint keeps the file as it is.
        QVERIFY(makeWritableForAll(m_desk.dataDir()));
    }
    const QString dataHome = runDir().filePath(QStringLiteral("data"));
    const QMap<QString, QByteArray> before = tree(dataHome);

    QProcess* app = launchApp(!readable);
    QPoint block;
    const WId window = openWindow(app, &block);
    QVERIFY2(window, "no window appeared");
    QTRY_VERIFY_WITH_TIMEOUT(showsBanner(m_desk.grab(window)), 5000);
    block = m_desk.woodblockCentre(window);
    m_desk.click(block, 3, 100);
    QTest::qWait(300);
    QCOMPARE(app->state(), QProcess::Running);
    quit(app);
    const QStringList lines = said(app->readAllStandardOutput());
    // Said at start-up, with the reason.
    QVERIFY2(!lines.isEmpty() && lines.first().startsWith(QStringLiteral("start-up: ")) &&
                 lines.first().contains(file) && lines.first().contains(reason),
             qPrintable(lines.join(u'\n')));
    QCOMPARE(withoutRecord(tree(dataHome)), before);
}

// A FIFO's open waits for a writer: the record refuses it unopened, counts in memory, and the app
// quits as usual, the FIFO left where it is.
void TestFaults::aFifoInTheRecordsPlace()
{
    const QString record = m_desk.dataDir() + QStringLiteral("/practice-record.sqlite");
    QVERIFY(QDir().mkpath(m_desk.dataDir()));
    QVERIFY(::mkfifo(QFile::encodeName(record).constData(), 0600) == 0);
    QProcess* app = m_desk.launch();
    QPoint block;
    const WId window = openWindow(app, &block);
    QVERIFY2(window, "no window appeared");
    qint64 count = 0;
    for (int i = 0; i < 3; ++i)
        QVERIFY(knock(window, block, &count));
    quit(app);
    const QStringList lines = said(app->readAllStandardOutput()).filter(QStringLiteral("practice record: "));
    QVERIFY2(lines.size() == 1 && lines.first().contains(QStringLiteral("cannot read")) &&
                 lines.first().contains(QStringLiteral("not a regular file")),
             qPrintable(lines.join(u'\n')));
    QVERIFY(QFileInfo(record).exists() && !QFileInfo(record).isFile());
    QCOMPARE(m_desk.storedCredit(), count);
}

void TestFaults::killDuringFastClicks_data()
{
    QTest::addColumn<int>("killAfterMs");
    QTest::addColumn<qint64>("startCount");
    QTest::addColumn<bool>("busyDisk"); // another process writing large blocks and syncing each
    auto* random = QRandomGenerator::global();
    for (int trial = 1; trial <= 26; ++trial) {
        const int killAfterMs = random->bounded(200, 1000);
        const qint64 startCount = random->bounded(100000);
        const bool busyDisk = trial > 20;
        QTest::addRow("trial %d%s: from %lld, kill after %d ms", trial, busyDisk ? " on a busy disk" : "",
                      static_cast<long long>(startCount), killAfterMs)
            << killAfterMs << startCount << busyDisk;
    }
}

// The store starts a save at each knock, or at the end of the save in flight, so a count shown before
// the file has been replaced twice more is in it, whole, after a kill -9, however slow the disk; the
// practice record, written in batches, holds at least as many knocks.
void TestFaults::killDuringFastClicks()
{
    QFETCH(int, killAfterMs);
    QFETCH(qint64, startCount);
    QFETCH(bool, busyDisk);
    // On the disk of the app's data, busy before anything is measured.
    DiskLoader loader(runDir().filePath(QStringLiteral("load")));
    QString why;
    if (busyDisk)
        QVERIFY2(loader.startBusy(64 << 20, &why), qPrintable(why));
    QVERIFY(writeFile(
        m_desk.preferenceFile(),
        QJsonDocument(QJsonObject{{QStringLiteral("koulingban.credit"), startCount}}).toJson(QJsonDocument::Compact)));
    QProcess* app = launchApp(false);
    QPoint block;
    const WId window = openWindow(app, &block);
    QVERIFY2(window, "no window appeared");
    QVERIFY(m_desk.waitForCount(window, startCount));

    // 20 knocks a second; the file and then the screen read as often as they can be.
    const std::unique_ptr<QProcess> clicker = m_desk.startClicking(block, 60, 50);
    struct Look {
        qint64 at;      // when the screen was read, just after the file
        qint64 shown;   // the count on the screen then (or the last one read)
        bool fileNewer; // the file had been replaced since the look before
    };
    QList<Look> looks;
    qint64 last = startCount;
    qint64 lastRead = -1;
    const qint64 loadedBefore = loader.written();
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < killAfterMs) {
        const qint64 read = storedCredit(m_desk.preferenceFile());
        QVERIFY2(read >= lastRead, qPrintable(QStringLiteral("the file went from %1 to %2").arg(lastRead).arg(read)));
        const bool fileNewer = lastRead >= 0 && read != lastRead;
        lastRead = read;
        const QImage band = m_desk.grabMerit(window);
        const qint64 at = clock.nsecsElapsed();
        if (const std::optional<qint64> shown = m_desk.shownCount(band, last + 1, last + 5))
            last = *shown;
        looks.append({at, last, fileNewer});
        QTest::qWait(5);
    }
    const qint64 killedAt = clock.nsecsElapsed();
    app->kill();
    QVERIFY(app->waitForFinished(5000));
    clicker->kill();
    clicker->waitForFinished(5000);
    // Still writing all the while.
    if (busyDisk)
        QVERIFY2(loader.written() > loadedBefore,
                 qPrintable(QStringLiteral("the loader stopped at %1 bytes").arg(loader.written())));

    // A replacement seen at look j landed after look j - 1 was taken: those of look i + 2 on are all
    // after the count of look i showed.
    qint64 kept = startCount;
    qint64 shownBefore100ms = startCount;
    int newerLater = 0;
    for (qsizetype i = looks.size() - 1; i >= 0; --i) {
        if (newerLater >= 2)
            kept = std::max(kept, looks[i].shown);
        if (i + 1 < looks.size() && looks[i + 1].fileNewer)
            ++newerLater;
        if (looks[i].at <= killedAt - 100'000'000)
            shownBefore100ms = std::max(shownBefore100ms, looks[i].shown);
    }
    QVERIFY2(last > startCount, "no knock showed before the kill");
    // And the saves kept coming: a knock's save lands before the next knock but for a stall of the
    // disk, which folds two or three knocks into one. A look sees at most one replacement, so on a
    // loaded machine, where looks come slower than knocks, it is the looks that bound what can be seen.
    const qint64 knocksShown = last - startCount;
    const qint64 looksWhileKnocking =
        std::count_if(looks.begin(), looks.end(), [startCount](const Look& look) { return look.shown > startCount; });
    QVERIFY2(2 * newerLater + 2 >= std::min(knocksShown, looksWhileKnocking),
             qPrintable(QStringLiteral("the file was replaced %1 times for %2 knocks in %3 looks")
                            .arg(newerLater)
                            .arg(knocksShown)
                            .arg(looksWhileKnocking)));
    const qint64 stored = storedCredit(m_desk.preferenceFile());
    QVERIFY2(stored >= 0, "the file is not whole after the kill");
    QVERIFY2(stored >= std::max(kept, lastRead),
             qPrintable(QStringLiteral("stored %1; shown before two more saves %2, last read %3")
                            .arg(stored)
                            .arg(kept)
                            .arg(lastRead)));
    const SystemClock wallClock;
    SqliteRecord record(m_desk.dataDir() + QStringLiteral("/practice-record.sqlite"), wallClock);
    record.start();
    QTRY_VERIFY(record.isLoaded());
    const qint64 recorded = record.tally().total();
    QVERIFY2(recorded >= kept - startCount,
             qPrintable(QStringLiteral("%1 knocks in the record, shown before two more saves %2")
                            .arg(recorded)
                            .arg(kept - startCount)));
    qInfo("knocks shown: %lld before two more saves, %lld 100 ms before the kill, %lld at it; %lld stored, "
          "%lld recorded; %d saves seen; %lld MiB loaded",
          static_cast<long long>(kept - startCount), static_cast<long long>(shownBefore100ms - startCount),
          static_cast<long long>(last - startCount), static_cast<long long>(stored - startCount),
          static_cast<long long>(recorded), newerLater,
          static_cast<long long>((loader.written() - loadedBefore) >> 20));
}

int main(int argc, char* argv[])
{
    return E2eTest::exec<TestFaults>(argc, argv);
}

#include "tst_faults.moc"
