#include "dialogoverlay.h"
#include "durablefile.h"
#include "homefixture.h"
#include "myhomepage.h"
#include "navigator.h"
#include "preferencefile.h"
#include "preferencemeritstore.h"
#include "sqliterecord.h"
#include "statsfigures.h"
#include "statspage.h"

#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace klb;
using namespace klb::test;

// The knock and statistics screens over the SQLite record and the preference file.
class TestStatsRecord final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void recordOutlivesResetAndGoesWithClear();

private:
    void open(PracticeRecord& record);
    StatsPage* page() const { return qobject_cast<StatsPage*>(m_nav->currentScreen()); }

    std::optional<QTemporaryDir> m_dir;
    std::unique_ptr<Navigator> m_nav;
    TimerBoard m_timers;
    PreferenceMeritStore m_merit;
};

void TestStatsRecord::init()
{
    m_dir.emplace();
    PreferenceFile::resetShared(m_dir->filePath(QStringLiteral("preferences.json")));
}

void TestStatsRecord::cleanup()
{
    m_nav.reset();
    PreferenceFile::resetShared();
}

void TestStatsRecord::open(PracticeRecord& record)
{
    m_nav = knockScreenNavigator(m_merit, record, m_timers.factory());
    m_nav->addRoute(QStringLiteral("/stats_page"), [&record](Navigator& nav) -> QWidget* {
        return new StatsPage(
            nav, record, [&nav] { return nav.findChild<MyHomePage*>()->credit(); }, &DurableFile::write);
    });
    QVERIFY2(openKnockScreen(*m_nav), "the knock screen did not open");
}

void TestStatsRecord::recordOutlivesResetAndGoesWithClear()
{
    const QString path = m_dir->filePath(QStringLiteral("practice-record.sqlite"));
    FakeClock clock;
    auto record = std::make_unique<SqliteRecord>(path, clock);
    record->start();
    open(*record);
    auto* home = qobject_cast<MyHomePage*>(m_nav->currentScreen());
    for (int i = 0; i < 3; ++i)
        home->add();
    home->resetMerit();
    QTRY_COMPARE(home->credit(), 0);
    home->add();
    QTRY_COMPARE(home->credit(), 1);
    QTest::mouseClick(home->meritLabel(), Qt::LeftButton);
    QTRY_VERIFY(page());
    QCOMPARE(page()->figures()->figure(QStringLiteral("累计"))->text(), QStringLiteral("4"));
    QCOMPARE(page()->figures()->figure(QStringLiteral("当前功德"))->text(), QStringLiteral("1"));
    record->flush();
    {
        SqliteRecord nextRun(path, clock);
        nextRun.start();
        QTRY_VERIFY(nextRun.isLoaded());
        QCOMPARE(nextRun.tally().total(), 4);
    }
    page()->openClearDialog();
    dialogButton(m_nav->currentDialog(), QStringLiteral("确定"))->click();
    QTRY_COMPARE(page()->figures()->figure(QStringLiteral("累计"))->text(), QStringLiteral("0"));
    QCOMPARE(home->credit(), 1);
    m_nav.reset();
    record.reset();
    SqliteRecord nextRun(path, clock);
    nextRun.start();
    QTRY_VERIFY(nextRun.isLoaded());
    QCOMPARE(nextRun.tally().total(), 0);
}

QTEST_MAIN(TestStatsRecord)
#include "tst_statsrecord.moc"
