// Two real app instances, each with its own home and machine id, keep their practices through a folder that two
// real Syncthing instances carry between them on loopback: knocks on one show on the other, both knocking end
// with the sum, a practice made on one shows on the other, a kill -9 mid-write leaves the other reading whole
// files only, and the engine can stop and start again. Nothing is lost in any of them.
#include "e2etest.h"
#include "practice.h"
#include "sqliterecord.h"
#include "syncthingpeer.h"
#include "systemclock.h"
#include "topbar.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace klb;

namespace {

// Each side within 15 s, as a person expects of a sync tool on the same network.
constexpr int reachMs = 15000;
// With two practices or more, the switcher's name pushes the merit line down by this.
constexpr int switcherHeight = 24;

struct Side {
    QString name;
    QString folder;
    QProcessEnvironment env;
    QProcess* app = nullptr;
    WId window = 0;
    QPoint block;
};

} // namespace

class TestSync final : public E2eTest {
    Q_OBJECT

public:
    using E2eTest::E2eTest;

private slots:
    void knocksShowOnTheOther();
    void practiceAddedOnAShowsOnB();
    void bothKnockingEndWithTheSum();
    void resetOnOneWhileTheOtherKnocks();
    void killedMidWriteIsNeverReadTorn();
    void engineStoppedAndStartedAgain();

protected:
    void finishRun() override
    {
        m_engineA.stop();
        m_engineB.stop();
    }

private:
    // Both engines connected, both apps' windows side by side showing 0; A's record holds `practices` first,
    // the last of them A's current one.
    void setUpPair(const std::vector<Practice>& practices = {});
    // Ctrl+<n> in that side's window: the n-th practice.
    void switchTo(const Side& side, int n);
    void launch(Side& side, int x);
    QString stderrOf(const Side& side) const;

    SyncthingPeer m_engineA;
    SyncthingPeer m_engineB;
    Side m_a;
    Side m_b;
};

void TestSync::setUpPair(const std::vector<Practice>& practices)
{
    const QString base = runDir().path();
    m_a = {QStringLiteral("alpha"), base + QStringLiteral("/folder-a"), {}, nullptr, 0, {}};
    m_b = {QStringLiteral("beta"), base + QStringLiteral("/folder-b"), {}, nullptr, 0, {}};
    QString error;
    QVERIFY2(m_engineA.generate(base + QStringLiteral("/engine-a"), &error), qPrintable(error));
    QVERIFY2(m_engineB.generate(base + QStringLiteral("/engine-b"), &error), qPrintable(error));
    QVERIFY2(m_engineA.configure(m_engineB, m_a.folder, &error), qPrintable(error));
    QVERIFY2(m_engineB.configure(m_engineA, m_b.folder, &error), qPrintable(error));
    QVERIFY2(m_engineA.start(&error), qPrintable(error));
    QVERIFY2(m_engineB.start(&error), qPrintable(error));
    QTRY_VERIFY_WITH_TIMEOUT(m_engineA.connectedTo(m_engineB), 60000);

    for (Side* side : {&m_a, &m_b}) {
        const QString home = base + u'/' + side->name;
        QVERIFY(m_desk.prepare(home));
        if (side == &m_a && !practices.empty()) {
            QVERIFY(QDir().mkpath(m_desk.dataDir()));
            const SystemClock clock;
            SqliteRecord record(m_desk.dataDir() + QStringLiteral("/practice-record.sqlite"), clock);
            record.start();
            QTRY_VERIFY(record.isLoaded());
            record.setPractices(practices);
            record.flush();
        }
        QString conf = QStringLiteral("[sync]\nfolder=%1\nmachine=%2\nmachineName=%2\n").arg(side->folder, side->name);
        if (side == &m_a && !practices.empty())
            conf += QStringLiteral("[practices]\ncurrent=%1\n").arg(practices.back().id);
        QVERIFY(m_desk.writeSettings(conf.toUtf8()));
        side->env = m_desk.environment();
    }
    launch(m_a, 0);
    launch(m_b, 700);
}

void TestSync::launch(Side& side, int x)
{
    m_desk.environment() = side.env;
    side.app = m_desk.launch();
    side.window = openWindow(side.app, &side.block);
    QVERIFY2(side.window, "no window with its woodblock appeared");
    m_desk.xdotool(
        {QStringLiteral("windowmove"), QString::number(side.window), QString::number(x), QStringLiteral("0")});
    QTRY_VERIFY(!m_desk.windowOrigin(side.window).isNull() || x == 0);
    QTRY_COMPARE(m_desk.windowOrigin(side.window).x() >= x, true);
    side.block = m_desk.woodblockCentre(side.window);
    QVERIFY(!side.block.isNull());
}

void TestSync::switchTo(const Side& side, int n)
{
    m_desk.xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), QString::number(side.window),
                    QStringLiteral("key"), QStringLiteral("ctrl+%1").arg(n)});
}

QString TestSync::stderrOf(const Side& side) const
{
    return QString::fromUtf8(side.app->readAllStandardError() + side.app->readAllStandardOutput());
}

void TestSync::knocksShowOnTheOther()
{
    setUpPair();
    if (QTest::currentTestFailed())
        return;
    m_desk.click(m_a.block, 3, 100);
    QVERIFY(m_desk.waitForCount(m_a.window, 3));
    QVERIFY2(m_desk.waitForCount(m_b.window, 3, reachMs), "B did not show A's knocks");
    m_desk.click(m_b.block, 2, 100);
    QVERIFY2(m_desk.waitForCount(m_a.window, 5, reachMs), "A did not show B's knocks");
    // Each keeps its own merit too, for when sync is turned off.
    quit(m_a.app);
    QCOMPARE(m_desk.storedCredit(), 2); // the last prepared home is B's
}

// 念佛, made on A before it met B, joins B's practices with its name, and A's knocks of it count on B.
void TestSync::practiceAddedOnAShowsOnB()
{
    const QString nianfo = QStringLiteral("5d0c8e2a-1f3b-4c6d-9e7a-2b4f6a8c0d1e");
    setUpPair({Practice{Practice::firstId, Practice::firstName}, Practice{nianfo, QStringLiteral("念佛")}});
    if (QTest::currentTestFailed())
        return;
    // A is on 念佛 from the start; the switcher above the merit line says its list is read.
    QVERIFY2(m_desk.waitForCount(m_a.window, 0, 5000, switcherHeight), "A did not show its two practices");
    m_desk.click(m_a.block, 3, 100);
    QVERIFY(m_desk.waitForCount(m_a.window, 3, 5000, switcherHeight));
    // B switches to its second practice once it has one: 念佛, with A's 3 (its 功德 is 0).
    const bool shown = QTest::qWaitFor(
        [&] {
            switchTo(m_b, 2);
            return m_desk.waitForCount(m_b.window, 3, 500, switcherHeight);
        },
        reachMs);
    QVERIFY2(shown, "B did not show 念佛 with A's knocks");
    m_desk.click(m_b.block, 2, 100);
    QVERIFY2(m_desk.waitForCount(m_b.window, 5, 5000, switcherHeight), "B did not count its knocks of 念佛");
    QVERIFY2(m_desk.waitForCount(m_a.window, 5, reachMs, switcherHeight), "A did not count B's knocks of 念佛");
    // Under its name: B's switcher reads as A's, 念佛 ▾.
    const auto nameStrip = [this](const Side& side) {
        return m_desk.grab(side.window).copy(0, TopBar::toolbarHeight, 300, switcherHeight);
    };
    QVERIFY(E2eDesktop::mismatch(nameStrip(m_a), nameStrip(m_b)) <= E2eDesktop::Tolerance);
    quit(m_b.app);
    // B's record holds B's own knocks of it, by its id.
    const SystemClock clock;
    SqliteRecord record(m_desk.dataDir() + QStringLiteral("/practice-record.sqlite"), clock);
    record.start();
    QTRY_VERIFY(record.isLoaded());
    QCOMPARE(record.tallyOf(nianfo).total(), 2);
}

void TestSync::bothKnockingEndWithTheSum()
{
    setUpPair();
    if (QTest::currentTestFailed())
        return;
    for (int i = 0; i < 6; ++i) {
        m_desk.click(m_a.block, 1, 0);
        m_desk.click(m_b.block, 1, 0);
    }
    QVERIFY2(m_desk.waitForCount(m_a.window, 12, reachMs), "A did not end with the sum");
    QVERIFY2(m_desk.waitForCount(m_b.window, 12, reachMs), "B did not end with the sum");
}

void TestSync::resetOnOneWhileTheOtherKnocks()
{
    setUpPair();
    if (QTest::currentTestFailed())
        return;
    m_desk.click(m_a.block, 4, 100);
    m_desk.click(m_b.block, 3, 100);
    QVERIFY(m_desk.waitForCount(m_a.window, 7, reachMs));
    // The pointer on A's woodblock (a knock), then 重置 from the keyboard (Tab to it, Return, Tab to 确定,
    // Return); B knocks at once, before A's reset can have reached it.
    m_desk.click(m_a.block, 1, 0);
    QVERIFY(m_desk.waitForCount(m_a.window, 8));
    m_desk.xdotool({QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("150"), QStringLiteral("Tab"),
                    QStringLiteral("Return"), QStringLiteral("Tab"), QStringLiteral("Return")});
    m_desk.click(m_b.block, 3, 50);
    QVERIFY2(m_desk.waitForCount(m_b.window, 3, reachMs), "B did not keep the knocks A's reset had not seen");
    QVERIFY2(m_desk.waitForCount(m_a.window, 3, reachMs), "A did not get the knocks its reset had not seen");
}

void TestSync::killedMidWriteIsNeverReadTorn()
{
    setUpPair();
    if (QTest::currentTestFailed())
        return;
    const QString fileA = QDir(m_a.folder).filePath(QStringLiteral("koulingban-alpha.json"));
    for (int round = 1; round <= 3; ++round) {
        std::unique_ptr<QProcess> clicks = m_desk.startClicking(m_a.block, 40, 40);
        // Busy: knocking and writing its file when it is killed. Any count past the mark will do: on a slow
        // machine a look may fall between two knocks' frames and never see the mark itself.
        QTRY_VERIFY_WITH_TIMEOUT(m_desk.shownCount(m_desk.grabMerit(m_a.window), 12 * round, 40 * round).has_value(),
                                 10000);
        QVERIFY(QFile::exists(fileA));
        m_a.app->kill();
        QVERIFY(m_a.app->waitForFinished(5000));
        clicks->kill();
        clicks->waitForFinished(5000);
        launch(m_a, 0);
    }
    // What A's record kept is what both show, and B never met a torn file.
    std::optional<qint64> shown;
    QTRY_VERIFY((shown = m_desk.shownCount(m_desk.grabMerit(m_a.window), 36, 200)).has_value());
    QVERIFY2(m_desk.waitForCount(m_b.window, *shown, reachMs), "B did not end with what A kept");
    // Knocks of the seconds before each kill, which the file had not got yet, came back from A's record: what
    // both show holds at least every knock A's own merit file kept (which may itself have lost the last few).
    QFile preferences(runDir().path() + QStringLiteral("/alpha/data/koulingban/koulingban/preferences.json"));
    QVERIFY(preferences.open(QIODevice::ReadOnly));
    const qint64 kept = QJsonDocument::fromJson(preferences.readAll())
                            .object()
                            .value(QStringLiteral("koulingban.credit"))
                            .toInteger(-1);
    QVERIFY2(kept > 0 && *shown >= kept, qPrintable(QStringLiteral("shown %1, A kept %2").arg(*shown).arg(kept)));
    const QString said = stderrOf(m_b);
    QVERIFY2(!said.contains(QStringLiteral("sync: skipped")), qPrintable(said));
}

void TestSync::engineStoppedAndStartedAgain()
{
    setUpPair();
    if (QTest::currentTestFailed())
        return;
    m_desk.click(m_a.block, 2, 100);
    QVERIFY(m_desk.waitForCount(m_b.window, 2, reachMs));
    m_engineB.stop();
    m_desk.click(m_a.block, 3, 100);
    m_desk.click(m_b.block, 1, 100);
    QVERIFY(m_desk.waitForCount(m_a.window, 5));
    QVERIFY(m_desk.waitForCount(m_b.window, 3));
    QString error;
    QVERIFY2(m_engineB.start(&error), qPrintable(error));
    QVERIFY2(m_desk.waitForCount(m_a.window, 6, 60000), "A did not catch up after the engine came back");
    QVERIFY2(m_desk.waitForCount(m_b.window, 6, 60000), "B did not catch up after the engine came back");
}

int main(int argc, char* argv[])
{
    return E2eTest::exec<TestSync>(
        argc, argv, {QStringLiteral("Xvfb"), QStringLiteral("xdotool"), QStringLiteral("syncthing")}, {1400, 800});
}

#include "tst_sync.moc"
