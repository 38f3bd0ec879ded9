#include "fakes.h"
#include "settings.h"
#include "syncsection.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace klb;
using namespace klb::test;

class TestSyncSection final : public QObject {
    Q_OBJECT

private slots:
    void chooseAndClear()
    {
        MemorySettingsStore store;
        Settings settings(store);
        FakeSyncedCounts counts;
        int asked = 0;
        QString answer = QStringLiteral("/media/share/叩灵板");
        SyncSection section(settings, counts, [&](QWidget*, const std::function<void(const QString&)>& chosen) {
            ++asked;
            chosen(answer);
        });
        QVERIFY(section.folderField()->text().isEmpty());
        QVERIFY(!section.clearButton()->isEnabled());
        QVERIFY(!section.computersLabel()->isVisibleTo(&section));

        section.chooseButton()->click();
        QCOMPARE(asked, 1);
        QCOMPARE(settings.syncFolder(), answer);
        QCOMPARE(section.folderField()->text(), answer);
        QVERIFY(section.clearButton()->isEnabled());
        QCOMPARE(section.computersLabel()->text(), QStringLiteral("文件夹中还没有其他电脑。"));

        // A chooser closed without a folder changes nothing.
        answer.clear();
        section.chooseButton()->click();
        QCOMPARE(settings.syncFolder(), QStringLiteral("/media/share/叩灵板"));

        section.clearButton()->click();
        QVERIFY(settings.syncFolder().isEmpty());
        QVERIFY(section.folderField()->text().isEmpty());
    }

    void computersAndProblems()
    {
        MemorySettingsStore store;
        Settings settings(store);
        settings.setSyncFolder(QStringLiteral("/srv/sync"));
        FakeSyncedCounts counts;
        SyncSection section(settings, counts, [](QWidget*, const std::function<void(const QString&)>&) {});
        const QDateTime when(QDate(2027, 1, 3), QTime(8, 30));
        counts.seen = {{QStringLiteral("b1"), QStringLiteral("笔记本"), when, false},
                       {QStringLiteral("a1"), QStringLiteral("书房"), when, true}};
        counts.announce();
        QCOMPARE(section.computersLabel()->text(), QStringLiteral("书房（本机）· 最后更改 %1\n笔记本 · 最后更改 %1")
                                                       .arg(when.toString(QStringLiteral("yyyy-MM-dd HH:mm"))));
        QVERIFY(!section.problemLabel()->isVisibleTo(&section));

        counts.kind = ErrorKind::newerVersion;
        counts.file = QStringLiteral("koulingban-c3.json");
        counts.announceProblem();
        QVERIFY(section.problemLabel()->isVisibleTo(&section));
        QVERIFY(section.problemLabel()->text().contains(QStringLiteral("koulingban-c3.json")));
        counts.kind = ErrorKind::none;
        counts.file.clear();
        counts.announceProblem();
        QVERIFY(!section.problemLabel()->isVisibleTo(&section));
    }
};

QTEST_MAIN(TestSyncSection)
#include "tst_syncsection.moc"
