/*
 * Works the backup list of the statistics page and its restore dialog, from the keyboard and the
 * mouse, in the window MyApp builds over fakes. The list asks the shelf for backups by offset, a
 * click on an entry opens the dialog, and confirming passes the file and the merit choice to the
 * shelf. The fake shelf's hook then changes the record and merit fakes, which the screens must
 * show. init() fills the shelf and builds the window; openStats() must come before entries() or
 * choose(), and a test wanting other backups changes the shelf before that.
 */
#include "backuplist.h"
#include "consolecapture.h"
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
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace klb;
using namespace klb::test;

namespace {

using Kind = BackupShelf::Backup::Kind;

// A total of -1 marks a backup that could not be read: the list shows it as 无法读取 and disables it.
// The file is named after the day, so restore() can tell which one was passed on.
BackupShelf::Backup daily(QDate day, qint64 total, bool hasMerit)
{
    BackupShelf::Backup backup;
    backup.day = day;
    backup.file = QStringLiteral("/backups/practice-record-%1.sqlite").arg(day.toString(Qt::ISODate));
    backup.total = total;
    backup.hasMerit = hasMerit;
    return backup;
}

// The file is named after the kind alone, so two of the same kind in one test would share a path.
BackupShelf::Backup kept(Kind kind, const QDateTime& when, qint64 total, bool hasMerit)
{
    BackupShelf::Backup backup;
    backup.kind = kind;
    backup.kept = when;
    backup.file = QStringLiteral("/backups/kept-%1.sqlite").arg(int(kind));
    backup.total = total;
    backup.hasMerit = hasMerit;
    return backup;
}

} // namespace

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
    void keptRecordsAreListedFirst();
    void aPageAtATime();
    void theListIsScrolledIntoSight();
    void leftoversAreSaidAtStart();

private:
    void openStats();
    // Null whenever another screen is on top, such as before openStats() or after a pop().
    StatsPage* page() const { return qobject_cast<StatsPage*>(m_nav->currentScreen()); }
    // Asked for anew at each call, since loading another page of backups adds entries.
    QList<QPushButton*> entries() const { return page()->backups()->entries(); }
    DialogOverlay* choose(int entry);

    ConsoleCapture m_capture;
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

// The starting merit of 7 and total of 5 differ from the 99 and 126 a restore brings, so a figure
// on screen tells which state it shows.
void TestBackupList::init()
{
    m_capture.drop();
    m_merit.entries = {{QStringLiteral("credit"), 7}};
    m_record.kept = {};
    m_record.kept.add(QDate(2026, 12, 16), 9, 5);
    // One backup with merit, one unreadable, one without merit. Tests refer to them by index, so
    // their order matters.
    m_shelf.backups = {
        daily(QDate(2026, 12, 16), 126, true),
        daily(QDate(2026, 12, 15), -1, true),
        daily(QDate(2026, 12, 1), 40, false),
    };
    m_shelf.restores.clear();
    m_shelf.failWith = ErrorKind::none;
    m_shelf.lists.clear();
    // Cleared before the window is built, because building it makes the one look that
    // leftoversAreSaidAtStart() counts.
    m_shelf.looks = 0;
    // Plays the part of a restore: the record is replaced and announces its change, and the merit
    // is touched only when asked for.
    m_shelf.onRestore = [this](const BackupShelf::Backup&, bool withMerit) {
        m_record.kept = {};
        m_record.kept.add(QDate(2026, 12, 15), 9, 126);
        emit m_record.changed();
        if (withMerit)
            m_merit.entries.insert(QStringLiteral("credit"), 99);
    };
    m_session = std::make_unique<KnockSession>(m_merit, m_record, m_timers.factory());
    // The app itself ends with init() and only its navigator is kept, so whatever is passed by
    // pointer here has to be a member.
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
    // QApplication::focusWidget() is null without an active window, and the tests of focus depend
    // on it.
    QVERIFY(QTest::qWaitForWindowActive(m_nav.get()));
}

// The window goes before the session it was given; the session goes before the next init() builds
// another over the same fakes.
void TestBackupList::cleanup()
{
    m_nav.reset();
    m_session.reset();
    m_capture.release();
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
    // The whole list of offsets is compared: exactly one request, from offset 0.
    QTRY_COMPARE(m_shelf.lists, QList<int>{0});
    QVERIFY(page()->backups()->isVisibleTo(page()));
}

// The index counts unreadable entries too. Clicking a disabled button does nothing, so for those
// the result is null.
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
    // From entry 0 straight to entry 2, as a disabled button takes no focus.
    QTest::keyClick(shown[0], Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), shown[2]);
    QTest::mouseClick(shown[1], Qt::LeftButton);
    QCOMPARE(m_nav->currentDialog(), nullptr);
    // Called directly, past the disabled button: the list itself must refuse an unreadable backup.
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
    // Ticked first, so that cancelling has a choice to throw away; the stored merit must still be
    // 7 at the end.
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

// The entry is an index into the backups of init(); tick says whether the test tries the box,
// withMerit what the shelf must then be told.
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
        // In the last row the box is disabled, so the key leaves it unticked and withMerit is
        // false although tick is true.
        QTest::keyClick(merit, Qt::Key_Space);
    }
    QCOMPARE(merit->isChecked(), withMerit);
    QPushButton* restore = dialogButton(dialog, QStringLiteral("恢复"));
    restore->setFocus(Qt::TabFocusReason);
    QTest::keyClick(restore, Qt::Key_Return);
    QCOMPARE(m_shelf.restores, (QList<std::pair<QString, bool>>{{m_shelf.backups[entry].file, withMerit}}));
    QTRY_COMPARE(m_nav->currentDialog(), nullptr);
    QCOMPARE(m_nav->notice()->text(), QStringLiteral("已恢复到 %1 的记录").arg(day.toString(Qt::ISODate)));
    // Offset 0 a second time: the list is read again from its start after a restore.
    QCOMPARE(m_shelf.lists, (QList<int>{0, 0}));
    // The screen shows the restored record at once.
    QCOMPARE(page()->figures()->figure(QStringLiteral("累计"))->text(), QStringLiteral("126"));
    // The knock screen shows the restored merit only when it was asked for.
    m_nav->pop();
    auto* home = qobject_cast<MyHomePage*>(m_nav->currentScreen());
    QVERIFY(home);
    QTRY_COMPARE(home->meritLabel()->text(), QStringLiteral("当前功德: %1").arg(withMerit ? 99 : 7));
}

// The shelf is asked once and refuses, so the total stays at 5 and the notice names the reason.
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

void TestBackupList::keptRecordsAreListedFirst()
{
    const QDateTime when(QDate(2027, 1, 3), QTime(14, 25, 30));
    // Each one is put in front of the last, so the final order is 恢复前, 未完成, 另存, then the three
    // daily ones: six in all. The third, of 2026-12-14, is older than two of the daily ones and
    // still stands ahead of them.
    m_shelf.backups.prepend(kept(Kind::setAside, when.addDays(-20), -1, false));
    m_shelf.backups.prepend(kept(Kind::interrupted, when.addDays(-1), 10, false));
    m_shelf.backups.prepend(kept(Kind::beforeRestore, when, 25, true));
    openStats();
    const QList<QPushButton*> shown = entries();
    QCOMPARE(shown.size(), 6);
    // The time is shown to the minute: 14:25:30 reads 14:25.
    QCOMPARE(shown[0]->text(), QStringLiteral("恢复前的记录　2027-01-03 14:25　累计 25 次"));
    QCOMPARE(shown[1]->text(), QStringLiteral("未完成恢复的副本　2027-01-02 14:25　累计 10 次"));
    QCOMPARE(shown[2]->text(), QStringLiteral("另存的记录　2026-12-14 14:25　无法读取"));
    QVERIFY(!shown[2]->isEnabled());
    QTRY_COMPARE(QApplication::focusWidget(), shown[0]);
    DialogOverlay* dialog = choose(0);
    QVERIFY(dialog);
    QCOMPARE(dialog->message(), QStringLiteral("恢复到恢复前的记录（2027-01-03 14:25）？当前记录会另存一份。"));
    auto* merit = dialog->findChild<QCheckBox*>();
    QVERIFY(merit->isEnabled());
    merit->setChecked(true);
    dialogButton(dialog, QStringLiteral("恢复"))->click();
    QCOMPARE(m_shelf.restores, (QList<std::pair<QString, bool>>{{m_shelf.backups[0].file, true}}));
    QCOMPARE(m_nav->notice()->text(), QStringLiteral("已恢复到恢复前的记录（2027-01-03 14:25）"));
}

void TestBackupList::aPageAtATime()
{
    m_shelf.backups.clear();
    // Each total equals the entry's index, so the text shows which backup it is: index 20 is 20
    // days before 2026-12-16, that is 2026-11-26, with 累计 20 次.
    for (int i = 0; i < 45; ++i)
        m_shelf.backups.append(daily(QDate(2026, 12, 16).addDays(-i), i, false));
    openStats();
    QCOMPARE(entries().size(), BackupShelf::pageSize);
    QPushButton* more = page()->backups()->moreButton();
    QVERIFY(more);
    QCOMPARE(more->text(), QStringLiteral("更多备份"));
    QCOMPARE(more->accessibleName(), more->text());
    // From the keyboard: the next page is added below, its first entry focused.
    more->setFocus(Qt::TabFocusReason);
    QTest::keyClick(more, Qt::Key_Space);
    // The offset asked for is the number of entries already shown, 20.
    QCOMPARE(m_shelf.lists, (QList<int>{0, 20}));
    QCOMPARE(entries().size(), 40);
    QCOMPARE(entries()[20]->text(), QStringLiteral("2026-11-26　累计 20 次"));
    QTRY_COMPARE(QApplication::focusWidget(), entries()[20]);
    // The last page holds the remaining 5 of 45, and with nothing left to load the button is gone.
    page()->backups()->moreButton()->click();
    QCOMPARE(entries().size(), 45);
    QCOMPARE(page()->backups()->moreButton(), nullptr);
    QCOMPARE(entries().last()->text(), QStringLiteral("2026-11-02　累计 44 次"));
}

void TestBackupList::theListIsScrolledIntoSight()
{
    // A short window: the list opens below the fold.
    m_nav->resize(400, 420);
    openStats();
    auto* area = page()->findChild<QScrollArea*>();
    QVERIFY(area);
    QPushButton* first = entries().at(0);
    QTRY_VERIFY(area->verticalScrollBar()->value() > 0);
    // The entry's rectangle in the viewport's coordinates; it has to lie inside completely, so a
    // partly visible entry fails.
    const QRect inView(first->mapTo(area->viewport(), QPoint(0, 0)), first->size());
    QVERIFY2(area->viewport()->rect().contains(inView),
             qPrintable(QStringLiteral("entry at %1,%2 %3x%4 in a viewport of %5")
                            .arg(inView.x())
                            .arg(inView.y())
                            .arg(inView.width())
                            .arg(inView.height())
                            .arg(area->viewport()->height())));
}

void TestBackupList::leftoversAreSaidAtStart()
{
    // The look was made while init() built the window; the signal is then sent by hand to stand
    // for what such a look finds.
    QCOMPARE(m_shelf.looks, 1);
    emit m_shelf.leftoversFound(1);
    QCOMPARE(m_nav->notice()->text(),
             QStringLiteral("上次从备份恢复时被打断了，留下的记录已列在统计页的“从备份恢复”中。"));
}

QTEST_MAIN(TestBackupList)
#include "tst_backuplist.moc"
