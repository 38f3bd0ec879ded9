#include "consolecapture.h"
#include "creditdata.h"
#include "preferencefile.h"
#include "preferencestore.h"
#include "sounddata.h"
#include "storefixtures.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace klb;
using namespace klb::test;

namespace {

// Waits for a future and tells whether it succeeded, and with what.
template <typename T>
struct Outcome {
    bool done = false;
    bool failed = false;
    T value{};
};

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

bool awaitVoid(QFuture<void> future)
{
    QObject context;
    auto ok = std::make_shared<std::optional<bool>>();
    future.then(&context, [ok] { *ok = true; }).onFailed(&context, [ok] { *ok = false; });
    (void)QTest::qWaitFor([&] { return ok->has_value(); }, 5000);
    return ok->value_or(false);
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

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
    void init()
    {
        m_dir.emplace();
        m_path = m_dir->filePath(QStringLiteral("preferences.json"));
        m_preferences.reopen(PreferenceFile::backend(m_path));
        m_capture.into(&m_lines);
    }
    void cleanup()
    {
        m_preferences.reopen();
        m_capture.release();
    }

    void emptyStoreReadsDefaults()
    {
        QCOMPARE(await(CreditData::load(m_preferences)).value, 0);
        QCOMPARE(await(SoundData::load(m_preferences)).value, true);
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
        for (QChar op : ops)
            writes << (op == u'a' ? CreditData::add(m_preferences) : CreditData::del(m_preferences));
        QCOMPARE(await(CreditData::load(m_preferences)).value, expected);
        for (auto& w : writes)
            QVERIFY(awaitVoid(w));

        // What the file holds is what a new run reads.
        m_preferences.reopen(PreferenceFile::backend(m_path));
        QCOMPARE(await(CreditData::load(m_preferences)).value, expected);
        const QJsonObject stored = QJsonDocument::fromJson(readAll(m_path)).object();
        QCOMPARE(stored.contains(QStringLiteral("koulingban.credit")), expected != 0);
        if (initial.contains("other.x"))
            QCOMPARE(stored.value(QStringLiteral("other.x")).toInt(), 1);
        QVERIFY(m_lines.isEmpty());
    }

    // Each slot is its own process's store: two in one test do not meet, and none without a
    // backend opens anything.
    void slotsAreIndependent()
    {
        PreferenceSlot other(PreferenceFile::backend(m_dir->filePath(QStringLiteral("other.json"))));
        QVERIFY(awaitVoid(CreditData::add(m_preferences)));
        QVERIFY(awaitVoid(CreditData::add(m_preferences)));
        QVERIFY(awaitVoid(CreditData::add(other)));
        QCOMPARE(await(CreditData::load(m_preferences)).value, 2);
        QCOMPARE(await(CreditData::load(other)).value, 1);
        PreferenceSlot none;
        QVERIFY(await(CreditData::load(none)).failed);
        QCOMPARE(none.openError(), QString());
        QVERIFY(none.ifOpen() == nullptr);
        m_lines.clear();
    }

    void soundSurvivesNewRun()
    {
        QVERIFY(awaitVoid(SoundData::set(m_preferences, false)));
        m_preferences.reopen(PreferenceFile::backend(m_path));
        QCOMPARE(await(SoundData::load(m_preferences)).value, false);
        QVERIFY(awaitVoid(SoundData::set(m_preferences, true)));
        m_preferences.reopen(PreferenceFile::backend(m_path));
        QCOMPARE(await(SoundData::load(m_preferences)).value, true);
    }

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

        QVERIFY(await(CreditData::load(m_preferences)).failed);
        QVERIFY(!awaitVoid(CreditData::add(m_preferences)));
        QVERIFY(await(SoundData::load(m_preferences)).failed);
        QCOMPARE(readAll(m_path), content); // nothing written
        QCOMPARE(m_lines.size(), 3);

        // A reset does not read the entry, so it recovers the count.
        QVERIFY(awaitVoid(CreditData::del(m_preferences)));
        QVERIFY(awaitVoid(CreditData::add(m_preferences)));
        QCOMPARE(await(CreditData::load(m_preferences)).value, 1);
    }

    void unreadableFileIsKeptAndRetried()
    {
        const QByteArray garbage = "{\"koulingban.credit\": 12"; // torn by someone else
        writeFile(m_path, garbage);

        QVERIFY(await(CreditData::load(m_preferences)).failed);
        QVERIFY(!awaitVoid(CreditData::add(m_preferences)));
        QCOMPARE(readAll(m_path), garbage);
        QCOMPARE(m_lines.size(), 2);

        // The next operation opens the store again.
        writeFile(m_path, R"({"koulingban.credit":12})");
        QVERIFY(awaitVoid(CreditData::add(m_preferences)));
        QCOMPARE(await(CreditData::load(m_preferences)).value, 13);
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
            QVERIFY(QDir().mkpath(m_path + QStringLiteral("/keep")));
        }
        m_preferences.reopen(PreferenceFile::backend(path));

        for (int i = 0; i < 5; ++i)
            QVERIFY(awaitVoid(CreditData::add(m_preferences))); // completes all the same
        QCOMPARE(await(CreditData::load(m_preferences)).value, 5);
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
        m_preferences.reopen(PreferenceFile::backend(path));
        QVERIFY(awaitVoid(CreditData::add(m_preferences)));
        QVERIFY(QFile::remove(blocker));
        QVERIFY(awaitVoid(CreditData::add(m_preferences)));
        QCOMPARE(m_lines.size(), 2);
        QVERIFY(m_lines.last().contains(QStringLiteral("works again")));
        QCOMPARE(QJsonDocument::fromJson(readAll(path)).object().value(QStringLiteral("koulingban.credit")).toInteger(),
                 2);
    }

    void writesPileUpAndAllComplete()
    {
        QList<QFuture<void>> writes;
        for (int i = 0; i < 500; ++i)
            writes << CreditData::add(m_preferences);
        for (auto& w : writes)
            QVERIFY(awaitVoid(w));
        QCOMPARE(
            QJsonDocument::fromJson(readAll(m_path)).object().value(QStringLiteral("koulingban.credit")).toInteger(),
            500);
    }

    void flushOnDestructionWritesLatest()
    {
        for (int i = 0; i < 20; ++i)
            CreditData::add(m_preferences);
        m_preferences.reopen(PreferenceFile::backend(m_path)); // deletes the store at once
        QCOMPARE(
            QJsonDocument::fromJson(readAll(m_path)).object().value(QStringLiteral("koulingban.credit")).toInteger(),
            20);
    }

    // Operations issued from inside the completion of the one before, as a
    // knock chained on a finished knock does: chains of 1000 end with the
    // model's values on disk, every read right, nothing cancelled.
    void reentrantChains_data()
    {
        QTest::addColumn<QString>("pattern"); // a add, l load, d delete, s flip sound; repeated
        QTest::newRow("add from add") << "a";
        QTest::newRow("load from add") << "al";
        QTest::newRow("delete from add") << "aad";
        QTest::newRow("set from set") << "s";
        QTest::newRow("all four") << "alsaad";
    }
    void reentrantChains()
    {
        QFETCH(QString, pattern);
        // The bookkeeping is under test, not the disk: a thousand synced
        // writes would take a minute.
        m_preferences.reopen(PreferenceFile::backend(m_path, [](const QString& path, const QByteArray& bytes) {
            QFile file(path);
            return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() ? QString()
                                                                                        : file.errorString();
        }));
        Chain chain(m_preferences, pattern, 1000);
        // An event loop of its own: qWait() naps between turns.
        QEventLoop loop;
        chain.finished = [&loop] { loop.quit(); };
        QTimer::singleShot(60000, &loop, &QEventLoop::quit);
        chain.step();
        loop.exec();
        QCOMPARE(chain.issued, chain.steps);
        QCOMPARE(chain.cancelled, 0);
        QCOMPARE(chain.wrongReads, 0);

        m_preferences.reopen(PreferenceFile::backend(m_path));
        const QJsonObject stored = QJsonDocument::fromJson(readAll(m_path)).object();
        QCOMPARE(stored.value(QStringLiteral("koulingban.credit")).toInteger(), chain.credit);
        QCOMPARE(stored.value(QStringLiteral("koulingban.sound")).toBool(true), chain.sound);
        QVERIFY(m_lines.isEmpty());
    }

    // flush() settles the persist in flight; the completion that persist
    // had already posted must not finish the next change early.
    void flushLeavesNothingPosted()
    {
        GatedDisk disk;
        PreferenceFile store(m_path, nullptr, disk.writer());
        const auto unblock = qScopeGuard([&disk] { disk.open(1000); }); // a failed check leaves none waiting
        const QFuture<void> first = store.setValue(QStringLiteral("a"), 1);
        disk.open(2); // the write in flight and flush's own
        store.flush();
        QVERIFY(first.isFinished() && !first.isCanceled());

        const QFuture<void> second = store.setValue(QStringLiteral("b"), 2);
        // The writer posted its completion before flush() returned.
        QCoreApplication::sendPostedEvents(&store);
        QVERIFY2(!second.isFinished(), "a change was reported saved before any persist held it");
        disk.open(1);
        QTRY_VERIFY(second.isFinished());
        QVERIFY(!second.isCanceled());
        QVERIFY(disk.lastWritten().contains(R"("koulingban.b":2)"));
    }

    // A change starts its save at once, off the event loop (a save put off to a timer would lose the
    // knocks of its wait to a kill); changes made during a save go out together when it ends.
    void eachChangeIsSavedAtOnce()
    {
        GatedDisk disk;
        QSemaphore entered;
        const PreferenceFile::Writer gated = disk.writer();
        PreferenceFile store(m_path, nullptr, [&](const QString& path, const QByteArray& bytes) {
            entered.release();
            return gated(path, bytes);
        });
        const auto unblock = qScopeGuard([&disk] { disk.open(1000); });
        for (int credit = 1; credit <= 3; ++credit) {
            const QFuture<void> saved = store.setValue(QStringLiteral("credit"), credit);
            QVERIFY(entered.tryAcquire(1, 5000)); // the main thread blocked: no timer can run
            disk.open(1);
            QTRY_VERIFY(saved.isFinished());
            QVERIFY(disk.lastWritten().contains(QStringLiteral(R"("koulingban.credit":%1)").arg(credit).toUtf8()));
        }

        store.setValue(QStringLiteral("credit"), 4);
        QVERIFY(entered.tryAcquire(1, 5000));
        store.setValue(QStringLiteral("credit"), 5);
        const QFuture<void> last = store.setValue(QStringLiteral("credit"), 6);
        disk.open(1);
        QTRY_COMPARE(entered.available(), 1); // the next save, once the one in flight has ended
        disk.open(1);
        QTRY_VERIFY(last.isFinished());
        QCOMPARE(disk.written.size(), 5);
        QVERIFY(disk.lastWritten().contains(R"("koulingban.credit":6)"));
    }

    void failedPersistThenGoodOne()
    {
        GatedDisk disk;
        disk.results = {QStringLiteral("No space left on device"), QString()};
        PreferenceFile store(m_path, nullptr, disk.writer());
        const auto unblock = qScopeGuard([&disk] { disk.open(1000); }); // a failed check leaves none waiting
        int heard = 0;
        store.setSavingListener([&heard] { ++heard; });

        const QFuture<void> first = store.setValue(QStringLiteral("credit"), 1);
        disk.open(1);
        QTRY_VERIFY(first.isFinished()); // done all the same, kept in memory
        QVERIFY(!first.isCanceled());
        QVERIFY(store.savingFails());
        QCOMPARE(heard, 1);
        QCOMPARE(m_lines.size(), 1);
        QVERIFY(m_lines.last().contains(QStringLiteral("No space left on device")));

        const QFuture<void> second = store.setValue(QStringLiteral("credit"), 2);
        QCoreApplication::sendPostedEvents(&store);
        QVERIFY(!second.isFinished());
        disk.open(1);
        QTRY_VERIFY(second.isFinished());
        QVERIFY(!store.savingFails());
        QCOMPARE(heard, 2);
        QCOMPARE(m_lines.size(), 2);
        QVERIFY(m_lines.last().contains(QStringLiteral("works again")));
        QVERIFY(disk.lastWritten().contains(R"("koulingban.credit":2)"));
    }

    // A knocking process killed at random moments, again and again, leaves a
    // whole file holding at least every count it had confirmed, and was
    // confirming new counts right up to each kill.
    void killedWriterLeavesWholeFile()
    {
        const QString knocker = QCoreApplication::applicationDirPath() + QStringLiteral("/store_knocker");
        QVERIFY(QFile::exists(knocker));
        auto* rng = QRandomGenerator::global();
        qint64 storedBefore = 0;
        for (int trial = 0; trial < 12; ++trial) {
            QProcess child;
            QByteArray output;
            qint64 confirmed = 0;
            int lines = 0;
            const auto readConfirmed = [&] {
                output += child.readAllStandardOutput();
                qsizetype end;
                while ((end = output.indexOf('\n')) >= 0) {
                    confirmed = std::max(confirmed, output.left(end).toLongLong());
                    ++lines;
                    output.remove(0, end + 1);
                }
                return confirmed;
            };
            child.start(knocker, {m_path});
            QVERIFY(child.waitForStarted());
            QTRY_VERIFY_WITH_TIMEOUT(readConfirmed() > 0, 5000);
            QTest::qWait(int(rng->bounded(10, 200))); // a random moment to kill at
            const qint64 before = readConfirmed();
            QTRY_VERIFY_WITH_TIMEOUT(readConfirmed() > before, 2000); // still busy
            child.kill();
            QVERIFY(child.waitForFinished());
            const qint64 acknowledged = readConfirmed();
            QVERIFY2(lines >= 2, qPrintable(QStringLiteral("only %1 counts confirmed").arg(lines)));
            QVERIFY(acknowledged > storedBefore);

            QJsonParseError error;
            const QJsonDocument doc = QJsonDocument::fromJson(readAll(m_path), &error);
            QCOMPARE(error.error, QJsonParseError::NoError);
            const qint64 stored = doc.object().value(QStringLiteral("koulingban.credit")).toInteger();
            QVERIFY2(stored >= acknowledged,
                     qPrintable(QStringLiteral("stored %1 < confirmed %2").arg(stored).arg(acknowledged)));
            storedBefore = stored;
        }
    }

private:
    PreferenceSlot m_preferences;
    std::optional<QTemporaryDir> m_dir;
    QString m_path;
    QStringList m_lines;
    ConsoleCapture m_capture;
};

QTEST_GUILESS_MAIN(TestPreferenceStore)
#include "tst_preferencestore.moc"
