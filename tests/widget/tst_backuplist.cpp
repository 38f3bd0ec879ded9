#include "backuplist.h"
#include "console.h"
#include "dialogoverlay.h"
#include "fakes.h"
#include "homefixture.h"
#include "myapp.h"
#include "myhomepage.h"
#include "navigator.h"
#include "noticeoverlay.h"
#include "statsfigures.h"
#include "statspage.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace klb;
using namespace klb::test;

class TestBackupList final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void newestFirstAndAnUnreadableOneCannotBeChosen();
    void cancelChangesNothing_data();
    void cancelChangesNothing();
    void restore_data();
    void restore();
    void aFailureIsSaid();

private:
    void openStats();
    StatsPage* page() const { return qobject_cast<StatsPage*>(m_nav->currentScreen()); }
    QList<QPushButton*> entries() const { return page()->backups()->entries(); }
    DialogOverlay* choose(int entry);

    FakeMeritStore m_merit;
    FakeRecord m_record;
    FakeBackupShelf m_shelf;
    HeldUserFiles m_files;
    TimerBoard m_timers;
    std::unique_ptr<KnockSession> m_session;
    FixedMetadata m_metadata{QStringLiteral("1.0.0")};
    NoUrls m_urls;
    std::unique_ptr<Navigator> m_nav;
};

void TestBackupList::init()
{
    Console::setSink([](const QString&) {});
    m_merit.entries = {{QStringLiteral("credit"), 7}};
    m_record.kept = {};
    m_record.kept.add(QDate(2026, 12, 16), 9, 5);
    m_shelf.backups = {
        {.day = QDate(2026, 12, 16), .total = 126, .hasMerit = true},
        {.day = QDate(2026, 12, 15), .total = -1, .hasMerit = true},
        {.day = QDate(2026, 12, 1), .total = 40, .hasMerit = false},
    };
    m_shelf.restores.clear();
    m_shelf.failWith = ErrorKind::none;
    m_shelf.lists = 0;
    m_shelf.onRestore = [this](QDate, bool withMerit) {
        m_record.kept = {};
        m_record.kept.add(QDate(2026, 12, 15), 9, 126);
        emit m_record.changed();
        if (withMerit)
            m_merit.entries.insert(QStringLiteral("credit"), 99);
    };
    m_session = std::make_unique<KnockSession>(m_merit, m_record, m_timers.factory());
    MyApp app({
        .sounds = [] { return std::make_unique<FakeSoundPlayer>(std::make_shared<SoundLog>()); },
        .session = m_session.get(),
        .store = &m_merit,
        .metadata = &m_metadata,
        .urls = &m_urls,
        .latestVersion = [] { return QtFuture::makeReadyFuture(QString()); },
        .links = {},
        .record = &m_record,
        .files = &m_files,
        .settings = nullptr,
        .backups = &m_shelf,
        .openMiniWindow = {},
    });
    m_nav = app.build();
    m_nav->resize(400, 700);
    m_nav->show();
    QVERIFY(QTest::qWaitForWindowActive(m_nav.get()));
}

void TestBackupList::cleanup()
{
    m_nav.reset();
    m_session.reset();
    Console::setSink({});
}

void TestBackupList::openStats()
{
    m_nav->pushNamed(QStringLiteral("/stats_page"));
    auto* button = page()->findChild<QPushButton*>(QStringLiteral("restoreButton"));
    QVERIFY(button);
    QCOMPARE(button->accessibleName(), QStringLiteral("从备份恢复"));
    QVERIFY(!page()->backups()->isVisibleTo(page()));
    // From the keyboard, as from the mouse.
    button->setFocus(Qt::TabFocusReason);
    QTest::keyClick(button, Qt::Key_Space);
    QTRY_COMPARE(m_shelf.lists, 1);
    QVERIFY(page()->backups()->isVisibleTo(page()));
}

DialogOverlay* TestBackupList::choose(int entry)
{
    entries().at(entry)->click();
    return m_nav->currentDialog();
}

void TestBackupList::newestFirstAndAnUnreadableOneCannotBeChosen()
{
    openStats();
    const QList<QPushButton*> shown = entries();
    QCOMPARE(shown.size(), 3);
    QCOMPARE(shown[0]->text(), QStringLiteral("2026-12-16　累计 126 次"));
    QCOMPARE(shown[1]->text(), QStringLiteral("2026-12-15　无法读取"));
    QCOMPARE(shown[2]->text(), QStringLiteral("2026-12-01　累计 40 次"));
    for (QPushButton* entry : shown)
        QCOMPARE(entry->accessibleName(), entry->text());
    QVERIFY(shown[0]->isEnabled());
    QVERIFY(!shown[1]->isEnabled());
    // The first that can be chosen has the focus, scrolled into sight; Tab passes over the unreadable one.
    QTRY_COMPARE(QApplication::focusWidget(), shown[0]);
    QVERIFY(!shown[0]->visibleRegion().isEmpty());
    QTest::keyClick(shown[0], Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), shown[2]);
    QTest::mouseClick(shown[1], Qt::LeftButton);
    QCOMPARE(m_nav->currentDialog(), nullptr);
    page()->backups()->openRestoreDialog(m_shelf.backups[1]);
    QCOMPARE(m_nav->currentDialog(), nullptr);
    QCOMPARE(m_shelf.restores.size(), 0);
}

void TestBackupList::cancelChangesNothing_data()
{
    QTest::addColumn<bool>("escape");
    QTest::newRow("取消") << false;
    QTest::newRow("Escape") << true;
}

void TestBackupList::cancelChangesNothing()
{
    QFETCH(bool, escape);
    openStats();
    DialogOverlay* dialog = choose(0);
    QVERIFY(dialog);
    QCOMPARE(dialog->title(), QStringLiteral("从备份恢复"));
    QCOMPARE(dialog->message(), QStringLiteral("恢复到 2026-12-16 的记录？当前记录会另存一份。"));
    auto* merit = dialog->findChild<QCheckBox*>();
    QVERIFY(merit);
    QCOMPARE(merit->text(), QStringLiteral("同时恢复当时的功德"));
    QCOMPARE(merit->accessibleName(), merit->text());
    QVERIFY(!merit->isChecked());
    merit->setChecked(true);
    if (escape)
        QTest::keyClick(dialog, Qt::Key_Escape);
    else
        dialogButton(dialog, QStringLiteral("取消"))->click();
    QTRY_COMPARE(m_nav->currentDialog(), nullptr);
    QCOMPARE(m_shelf.restores.size(), 0);
    QCOMPARE(page()->figures()->figure(QStringLiteral("累计"))->text(), QStringLiteral("5"));
    QCOMPARE(m_merit.entries.value(QStringLiteral("credit")).toInteger(), 7);
}

void TestBackupList::restore_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<bool>("tick");
    QTest::addColumn<bool>("withMerit");
    QTest::newRow("the record alone") << 0 << false << false;
    QTest::newRow("with the merit") << 0 << true << true;
    // That day's merit was not backed up: the box cannot be ticked.
    QTest::newRow("no merit in it") << 2 << true << false;
}

void TestBackupList::restore()
{
    QFETCH(int, entry);
    QFETCH(bool, tick);
    QFETCH(bool, withMerit);
    openStats();
    const QDate day = m_shelf.backups[entry].day;
    DialogOverlay* dialog = choose(entry);
    QVERIFY(dialog);
    auto* merit = dialog->findChild<QCheckBox*>();
    QCOMPARE(merit->isEnabled(), m_shelf.backups[entry].hasMerit);
    if (tick) {
        // The box is in the dialog's focus ring, ahead of its buttons.
        merit->setFocus(Qt::TabFocusReason);
        QTest::keyClick(merit, Qt::Key_Space);
    }
    QCOMPARE(merit->isChecked(), withMerit);
    QPushButton* restore = dialogButton(dialog, QStringLiteral("恢复"));
    restore->setFocus(Qt::TabFocusReason);
    QTest::keyClick(restore, Qt::Key_Return);
    QCOMPARE(m_shelf.restores, (QList<std::pair<QDate, bool>>{{day, withMerit}}));
    QTRY_COMPARE(m_nav->currentDialog(), nullptr);
    QCOMPARE(m_nav->notice()->text(), QStringLiteral("已恢复到 %1 的记录").arg(day.toString(Qt::ISODate)));
    // The screen shows the restored record at once.
    QCOMPARE(page()->figures()->figure(QStringLiteral("累计"))->text(), QStringLiteral("126"));
    // The knock screen shows the restored merit only when it was asked for.
    m_nav->pop();
    auto* home = qobject_cast<MyHomePage*>(m_nav->currentScreen());
    QVERIFY(home);
    QTRY_COMPARE(home->meritLabel()->text(), QStringLiteral("当前功德: %1").arg(withMerit ? 99 : 7));
}

void TestBackupList::aFailureIsSaid()
{
    m_shelf.failWith = ErrorKind::diskFull;
    openStats();
    DialogOverlay* dialog = choose(0);
    dialogButton(dialog, QStringLiteral("恢复"))->click();
    QCOMPARE(m_shelf.restores.size(), 1);
    // Said in Chinese; the detail is the console's.
    QCOMPARE(m_nav->notice()->text(), QStringLiteral("恢复失败：磁盘已满"));
    QCOMPARE(page()->figures()->figure(QStringLiteral("累计"))->text(), QStringLiteral("5"));
}

QTEST_MAIN(TestBackupList)
#include "tst_backuplist.moc"
