/*
 * Runs the credit counter and the sound switch against a preference file in a fresh temporary
 * directory, and checks both the values read back and the bytes left on disk. CreditData and
 * SoundData are given no path: they work on the shared store, so init() points it at the test's
 * file before a test touches them. A further resetShared() on the same path stands for a new run,
 * since values must then come from the file. Console output is caught in m_lines, so tests can
 * count the complaints as well as the failures.
 */
#include "console.h"
#include "creditdata.h"
#include "preferencestore.h"
#include "sounddata.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace klb;

namespace {

// Waits for a future and tells whether it succeeded, and with what.
template <typename T>
struct Outcome {
    // Stays false when the wait runs out, which tells a timeout from a failure: failed is then
    // false too and value is still T{}.
    bool done = false;
    bool failed = false;
    T value{};
};

// The outcome is shared with the continuations, so it lives as long as one of them holds it. They
// run on context, in this thread's event loop, which qWaitFor() turns for up to 5 seconds. Once
// context is destroyed on return, a late result is no longer delivered.
template <typename T>
Outcome<T> await(QFuture<T> future)
{
    QObject context;
    auto outcome = std::make_shared<Outcome<T>>();
    future
        .then(&context,
              [outcome](T v) {
                  outcome->value = v;
                  outcome->done = true;
              })
        .onFailed(&context, [outcome] {
            outcome->failed = true;
            outcome->done = true;
        });
    (void)QTest::qWaitFor([&] { return outcome->done; }, 5000);
    return *outcome;
}

// The optional starts empty so that pending differs from failed during the wait. The caller gets
// false for a failure and for a timeout alike.
bool awaitVoid(QFuture<void> future)
{
    QObject context;
    auto ok = std::make_shared<std::optional<bool>>();
    future.then(&context, [ok] { *ok = true; }).onFailed(&context, [ok] { *ok = false; });
    (void)QTest::qWaitFor([&] { return ok->has_value(); }, 5000);
    return ok->value_or(false);
}

// A file that cannot be opened gives the same empty array as an empty file.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed QVERIFY returns from this helper only, with the failure recorded. The file is closed,
// and so flushed, before the caller goes on.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

} // namespace

class TestPreferenceStore final : public QObject {
    Q_OBJECT

private slots:
    // Runs before each test function and again before each data row, so rows share no file and no
    // console lines.
    void init()
    {
        m_dir.emplace();
        m_path = m_dir->filePath(QStringLiteral("preferences.json"));
        PreferenceStore::resetShared(m_path);
        m_lines.clear();
        Console::setSink([this](const QString& line) { m_lines << line; });
    }
    // The store is replaced while m_dir still exists, so a last save finds its directory. The sink
    // has to go because it captures this object.
    void cleanup()
    {
        PreferenceStore::resetShared();
        Console::setSink({});
    }

    void emptyStoreReadsDefaults()
    {
        QCOMPARE(await(CreditData::load()).value, 0);
        QCOMPARE(await(SoundData::load()).value, true);
        // Loading must not create the file as a side effect.
        QVERIFY(!QFile::exists(m_path));
    }

    void sequences_data()
    {
        QTest::addColumn<QByteArray>("initial");
        QTest::addColumn<QString>("ops"); // a = add, d = delete
        QTest::addColumn<qint64>("expected");
        QTest::newRow("add on absent") << QByteArray() << "a" << qint64(1);
        QTest::newRow("delete then load") << QByteArray(R"({"koulingban.credit":7})") << "d" << qint64(0);
        QTest::newRow("delete then add") << QByteArray(R"({"koulingban.credit":7})") << "da" << qint64(1);
        QTest::newRow("ten adds back to back")
            << QByteArray(R"({"koulingban.credit":41})") << "aaaaaaaaaa" << qint64(51);
        // 9007199254740993 is 2^53 + 1, which a double cannot hold. A count passed through one
        // would drop to ...992 and the add would miss ...994.
        QTest::newRow("large count") << QByteArray(R"({"koulingban.credit":9007199254740993})") << "a"
                                     << qint64(9007199254740994);
        QTest::newRow("other keys kept") << QByteArray(R"({"other.x":1,"koulingban.credit":2})") << "a" << qint64(3);
    }
    void sequences()
    {
        QFETCH(QByteArray, initial);
        QFETCH(QString, ops);
        QFETCH(qint64, expected);
        if (!initial.isEmpty())
            writeFile(m_path, initial);

        // Issued without waiting: each must still see the one before.
        QList<QFuture<void>> writes;
        // For "da" on a stored 7, the delete drops the entry and the add then counts from 0,
        // giving 1.
        for (QChar op : ops)
            writes << (op == u'a' ? CreditData::add() : CreditData::del());
        // Loaded before any write has been awaited, so the result must already include the queued
        // ones.
        QCOMPARE(await(CreditData::load()).value, expected);
        for (auto& w : writes)
            QVERIFY(awaitVoid(w));

        // What the file holds is what a new run reads.
        PreferenceStore::resetShared(m_path);
        QCOMPARE(await(CreditData::load()).value, expected);
        const QJsonObject stored = QJsonDocument::fromJson(readAll(m_path)).object();
        // A deleted count leaves no key behind; it is not stored as 0.
        QCOMPARE(stored.contains(QStringLiteral("koulingban.credit")), expected != 0);
        if (initial.contains("other.x"))
            QCOMPARE(stored.value(QStringLiteral("other.x")).toInt(), 1);
        QVERIFY(m_lines.isEmpty());
    }

    void soundSurvivesNewRun()
    {
        // False comes first because true is the default: only a value read from the file can make
        // the next load give false.
        QVERIFY(awaitVoid(SoundData::set(false)));
        PreferenceStore::resetShared(m_path);
        QCOMPARE(await(SoundData::load()).value, false);
        QVERIFY(awaitVoid(SoundData::set(true)));
        PreferenceStore::resetShared(m_path);
        QCOMPARE(await(SoundData::load()).value, true);
    }

    // Each row is well-formed JSON, so the file opens and only the kinds of the two values are
    // wrong.
    void wrongKind_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("real credit") << QByteArray(R"({"koulingban.credit":3.5,"koulingban.sound":1})");
        QTest::newRow("text credit") << QByteArray(R"({"koulingban.credit":"12","koulingban.sound":"yes"})");
        QTest::newRow("bool credit") << QByteArray(R"({"koulingban.credit":true,"koulingban.sound":null})");
    }
    void wrongKind()
    {
        QFETCH(QByteArray, content);
        writeFile(m_path, content);

        QVERIFY(await(CreditData::load()).failed);
        QVERIFY(!awaitVoid(CreditData::add()));
        QVERIFY(await(SoundData::load()).failed);
        QCOMPARE(readAll(m_path), content); // nothing written
        // One line for each refused operation: the credit load, the add and the sound load.
        QCOMPARE(m_lines.size(), 3);

        // A reset does not read the entry, so it recovers the count.
        QVERIFY(awaitVoid(CreditData::del()));
        QVERIFY(awaitVoid(CreditData::add()));
        QCOMPARE(await(CreditData::load()).value, 1);
    }

    void unreadableFileIsKeptAndRetried()
    {
        const QByteArray garbage = "{\"koulingban.credit\": 12"; // torn by someone else
        writeFile(m_path, garbage);

        QVERIFY(await(CreditData::load()).failed);
        QVERIFY(!awaitVoid(CreditData::add()));
        QCOMPARE(readAll(m_path), garbage);
        // The load and the add each report the unreadable file.
        QCOMPARE(m_lines.size(), 2);

        // The next operation opens the store again.
        writeFile(m_path, R"({"koulingban.credit":12})");
        // There is no resetShared() in between, so the same store must drop its earlier failure
        // and read the new 12 before adding 1.
        QVERIFY(awaitVoid(CreditData::add()));
        QCOMPARE(await(CreditData::load()).value, 13);
    }

    void persistFailureKeepsValueInMemory_data()
    {
        QTest::addColumn<QString>("blocker"); // what stands in the way of saving
        QTest::newRow("a file where the directory should be") << "file-as-dir";
        QTest::newRow("a directory where the file should be") << "dir-as-file";
    }
    void persistFailureKeepsValueInMemory()
    {
        QFETCH(QString, blocker);
        // Both fail even for root, who ignores permissions.
        QString path = m_path;
        if (blocker == u"file-as-dir") {
            writeFile(m_dir->filePath(QStringLiteral("blocker")), "x");
            path = m_dir->filePath(QStringLiteral("blocker/preferences.json"));
        } else {
            // This makes m_path itself a directory, and the child in it shows at the end that
            // saving did not clear it away.
            QVERIFY(QDir().mkpath(m_path + QStringLiteral("/keep")));
        }
        PreferenceStore::resetShared(path);

        for (int i = 0; i < 5; ++i)
            QVERIFY(awaitVoid(CreditData::add())); // completes all the same
        // No save can have succeeded, so the 5 can only come from memory.
        QCOMPARE(await(CreditData::load()).value, 5);
        QCOMPARE(m_lines.size(), 1); // said once, not once per knock
        QVERIFY(m_lines.first().contains(QStringLiteral("cannot save")));
        // Nothing that was there is gone.
        if (blocker == u"dir-as-file")
            QVERIFY(QFileInfo(m_path + QStringLiteral("/keep")).isDir());
        else
            QCOMPARE(readAll(m_dir->filePath(QStringLiteral("blocker"))), QByteArray("x"));
    }

    void persistRecoversAndSaysSo()
    {
        const QString blocker = m_dir->filePath(QStringLiteral("later"));
        writeFile(blocker, "x");
        const QString path = blocker + QStringLiteral("/preferences.json");
        PreferenceStore::resetShared(path);
        QVERIFY(awaitVoid(CreditData::add()));
        QVERIFY(QFile::remove(blocker));
        // With the blocking file gone, the same store must create the directory and save. The 2
        // found in the file includes the first add, which could not be saved when it was made.
        QVERIFY(awaitVoid(CreditData::add()));
        QCOMPARE(m_lines.size(), 2);
        QVERIFY(m_lines.last().contains(QStringLiteral("works again")));
        QCOMPARE(QJsonDocument::fromJson(readAll(path)).object().value(QStringLiteral("koulingban.credit")).toInteger(),
                 2);
    }

    void writesPileUpAndAllComplete()
    {
        QList<QFuture<void>> writes;
        for (int i = 0; i < 500; ++i)
            writes << CreditData::add();
        for (auto& w : writes)
            QVERIFY(awaitVoid(w));
        QCOMPARE(
            QJsonDocument::fromJson(readAll(m_path)).object().value(QStringLiteral("koulingban.credit")).toInteger(),
            500);
    }

    void flushOnDestructionWritesLatest()
    {
        // The futures are dropped unwaited, so the store may still have saves outstanding when it
        // is destroyed.
        for (int i = 0; i < 20; ++i)
            CreditData::add();
        PreferenceStore::resetShared(m_path); // deletes the store at once
        QCOMPARE(
            QJsonDocument::fromJson(readAll(m_path)).object().value(QStringLiteral("koulingban.credit")).toInteger(),
            20);
    }

    // A knocking process killed at random moments leaves a whole file holding
    // at least every count it had confirmed.
    void killedWriterLeavesWholeFile()
    {
        // The trials share one file, so each child starts from what the killed one before it left.
        const QString knocker = QCoreApplication::applicationDirPath() + QStringLiteral("/store_knocker");
        QVERIFY(QFile::exists(knocker));
        auto* rng = QRandomGenerator::global();
        for (int trial = 0; trial < 15; ++trial) {
            QProcess child;
            child.start(knocker, {m_path});
            QVERIFY(child.waitForStarted());
            QTest::qWait(int(rng->bounded(30, 250)));
            child.kill();
            // The child must be gone before its output and the file are read, or both could still
            // change.
            QVERIFY(child.waitForFinished());

            // Ends up as the last count printed, or 0 if the child was killed before it confirmed
            // any.
            qint64 acknowledged = 0;
            const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
            for (const QByteArray& line : lines) {
                if (!line.isEmpty())
                    acknowledged = line.toLongLong();
            }
            QJsonParseError error;
            const QJsonDocument doc = QJsonDocument::fromJson(readAll(m_path), &error);
            QCOMPARE(error.error, QJsonParseError::NoError);
            const qint64 stored = doc.object().value(QStringLiteral("koulingban.credit")).toInteger();
            // The stored count may be ahead, because the child can be killed after a save but
            // before printing it. With 41 confirmed, 42 in the file is fine and 40 is a lost
            // write.
            QVERIFY2(stored >= acknowledged,
                     qPrintable(QStringLiteral("stored %1 < acknowledged %2").arg(stored).arg(acknowledged)));
        }
    }

private:
    // Optional so that init() can swap in a new directory; the old one is deleted at that point.
    std::optional<QTemporaryDir> m_dir;
    QString m_path;
    QStringList m_lines;
};

// The futures need an event loop but no display, so a core application is enough.
QTEST_GUILESS_MAIN(TestPreferenceStore)
#include "tst_preferencestore.moc"
