/*
 * Checks the settings section for the sync folder, over in-memory settings and a fake source of
 * counts. It is driven from both ends: buttons are clicked and the settings read back, or the
 * counts are changed and announced and the labels read. The folder chooser is a function passed to
 * the constructor, so no dialog opens. Each test declares the settings and counts before the
 * section, so the section is destroyed first.
 */
#include "apptranslations.h"
#include "fakes.h"
#include "settings.h"
#include "syncsection.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionFrame>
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
        // Answers at once, inside the click. answer is captured by reference, so changing it later
        // changes what the next click chooses.
        SyncSection section(settings, counts, [&](QWidget*, const std::function<void(const QString&)>& chosen) {
            ++asked;
            chosen(answer);
        });
        QVERIFY(section.folderField()->text().isEmpty());
        QVERIFY(!section.clearButton()->isEnabled());
        // The section is never shown here, so isVisible() would be false for every child.
        // isVisibleTo() tells whether the label would show along with the section.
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

    // In the narrowest window the settings' column is 300 px (360 less its margins and the scroll bar): the
    // field shows its whole text, in either script, and the buttons keep theirs.
    void fitsTheNarrowestWindow_data()
    {
        QTest::addColumn<bool>("traditional");
        QTest::newRow("简体") << false;
        QTest::newRow("繁體") << true;
    }

    void fitsTheNarrowestWindow()
    {
        QFETCH(bool, traditional);
        if (traditional)
            QVERIFY(AppTranslations::install(Language::traditional));
        // Runs on every way out, a failed check included, so the traditional texts can't leak into
        // later tests. It also runs in the simplified row, where nothing was installed.
        const auto simplified = qScopeGuard([] { AppTranslations::remove(); });
        MemorySettingsStore store;
        Settings settings(store);
        FakeSyncedCounts counts;
        SyncSection section(settings, counts, [](QWidget*, const std::function<void(const QString&)>&) {});
        section.resize(300, section.heightForWidth(300));
        section.show();
        QVERIFY(QTest::qWaitForWindowExposed(&section));
        QLineEdit* field = section.folderField();
        QCOMPARE(field->placeholderText(),
                 traditional ? QStringLiteral("未設定（不同步）") : QStringLiteral("未设置（不同步）"));
        QStyleOptionFrame option;
        option.initFrom(field);
        // The style says how much of the field is left for text inside its frame. The text margins
        // and 4 px more come off that before it is compared with the width of the placeholder, the
        // text shown while no folder is set.
        const QRect text = field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field);
        const QMargins margins = field->textMargins();
        QVERIFY2(text.width() - margins.left() - margins.right() - 4 >=
                     field->fontMetrics().horizontalAdvance(field->placeholderText()),
                 qPrintable(QString::number(text.width())));
        for (QPushButton* button : {section.chooseButton(), section.clearButton()})
            QVERIFY(button->width() >= button->sizeHint().width());
        // The row above shows only that the buttons are wide enough; this shows that the layout
        // didn't push one past the edge to manage it.
        QVERIFY(section.chooseButton()->geometry().right() <= section.width());
    }

    void computersAndProblems()
    {
        MemorySettingsStore store;
        Settings settings(store);
        settings.setSyncFolder(QStringLiteral("/srv/sync"));
        FakeSyncedCounts counts;
        SyncSection section(settings, counts, [](QWidget*, const std::function<void(const QString&)>&) {});
        const QDateTime when(QDate(2027, 1, 3), QTime(8, 30));
        // This computer, marked true, is given second but must be listed first.
        counts.seen = {{QStringLiteral("b1"), QStringLiteral("笔记本"), when, false},
                       {QStringLiteral("a1"), QStringLiteral("书房"), when, true}};
        counts.announce();
        // Both lines use %1, and a single arg() fills every place with that number, so one time
        // serves for both.
        QCOMPARE(section.computersLabel()->text(), QStringLiteral("书房（本机）· 最后更改 %1\n笔记本 · 最后更改 %1")
                                                       .arg(when.toString(QStringLiteral("yyyy-MM-dd HH:mm"))));
        QVERIFY(!section.problemLabel()->isVisibleTo(&section));

        // Kind and file are both set before the announcement, so the section never sees one
        // without the other.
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
