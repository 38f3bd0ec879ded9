/*
 * Tests choosing one's own knock, chant and bell sounds on the settings page, over an in-memory
 * settings store, a file check that holds its answer and players that only log their calls. A test
 * that needs a starting choice stores it first, then open() builds the knock screen and goes on to
 * the settings page. A pick enters through take() and stays pending until m_files.answer()
 * delivers the verdict. The knock screen's players and the section's previews write to one shared
 * log, so tests note its size or a count before an action and look at what was added.
 */
#include "fakes.h"
#include "homefixture.h"
#include "navigator.h"
#include "noticeoverlay.h"
#include "settings.h"
#include "settingspage.h"
#include "soundfilessection.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace klb;
using namespace klb::test;

// QTest::addColumn and QFETCH carry values in QVariant, which needs these declarations. They have
// to stand at global scope, ahead of the first use of the types as columns.
Q_DECLARE_METATYPE(klb::SoundUse)
Q_DECLARE_METATYPE(klb::SoundProblem)
Q_DECLARE_METATYPE(klb::ErrorKind)

namespace {

// A kept copy is named by its use, 16 hex digits and the file's own name. The section shows only
// the last part, "old knock.wav", while the log knows the player as "knock-00000000000000aa-old
// knock", without folder or extension.
const QString Kept = QStringLiteral("/data/koulingban/sounds/knock-00000000000000aa-old knock.wav");

} // namespace

class TestSoundFilesSection final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void shows();
    void refusalKeepsTheOldSound_data();
    void refusalKeepsTheOldSound();
    void takenPlaysFromTheNextKnock();
    void newChantRestartsIt();
    void bellFollows();
    void resetGoesBackToDefault();
    void previewPlaysEachOnce_data();
    void previewPlaysEachOnce();
    void chantPreviewStopsWhenLeft();
    void byTabWithNames();

private:
    void open();
    // Looked up afresh at each call, and null unless the current screen holds a section. Once a
    // test has popped the settings page it can no longer go through this.
    SoundFilesSection* section() const
    {
        return m_nav->currentScreen() ? m_nav->currentScreen()->findChild<SoundFilesSection*>() : nullptr;
    }
    // Built-in sounds are logged as "qorvane" (knock), "the_great_compassion_mantra" (chant) and
    // "bell"; chosen ones under their file name without the extension.
    int plays(const QString& source) const { return m_sounds->count(source + QStringLiteral(":play")); }
    // Empty when no notice is up, so a missing notice shows as a failed comparison instead of a
    // null dereference.
    QString notice() const { return m_nav->notice() ? m_nav->notice()->text() : QString(); }

    MemorySettingsStore m_file;
    std::unique_ptr<Settings> m_settings;
    FakeMeritStore m_store;
    FakeRecord m_record;
    TimerBoard m_timers;
    HeldSoundFiles m_files;
    std::shared_ptr<SoundLog> m_sounds;
    std::unique_ptr<Navigator> m_nav;
    // Set by open() and not owned here; use it only between open() and cleanup().
    MyHomePage* m_home = nullptr;
};

// Settings are rebuilt over an emptied store and the log is new, so no choice or sound carries
// over. The merit store, record and timers are not reset here.
void TestSoundFilesSection::init()
{
    m_file.entries.clear();
    m_files.calls.clear();
    m_settings = std::make_unique<Settings>(m_file);
    m_sounds = std::make_shared<SoundLog>();
}

// The navigator goes first: its screens were given the settings object and must not outlive it.
void TestSoundFilesSection::cleanup()
{
    m_nav.reset();
    m_settings.reset();
}

void TestSoundFilesSection::open()
{
    m_nav = knockScreenNavigator(m_store, m_record, m_timers.factory(), m_sounds, m_settings.get());
    m_nav->addRoute(QStringLiteral("/settings_page"), [this](Navigator& nav) -> QWidget* {
        // The preview factory captures the log's shared pointer by value, so previews land in the
        // same log as the knock screen's sounds.
        auto* own = new SoundFilesSection(nav, *m_settings, m_files,
                                          [log = m_sounds] { return std::make_unique<FakeSoundPlayer>(log); });
        return new SettingsPage(nav, *m_settings, nullptr, nullptr, own);
    });
    m_home = openKnockScreen(*m_nav, true);
    QVERIFY(m_home);
    m_home->openSettings();
    QTRY_VERIFY(section());
}

// 默认, or the name the person's file had; 恢复默认 only where there is something to go back from.
void TestSoundFilesSection::shows()
{
    m_settings->setKnockFile(Kept);
    open();
    QCOMPARE(section()->choice(SoundUse::knock)->text(), QStringLiteral("old knock.wav"));
    QCOMPARE(section()->choice(SoundUse::chant)->text(), QStringLiteral("默认"));
    QCOMPARE(section()->choice(SoundUse::bell)->text(), QStringLiteral("默认"));
    QVERIFY(section()->resetButton(SoundUse::knock)->isEnabled());
    QVERIFY(!section()->resetButton(SoundUse::chant)->isEnabled());
    QCOMPARE(section()->choice(SoundUse::knock)->accessibleName(), QStringLiteral("叩击声：old knock.wav"));
}

// A refused file leaves the sound that was chosen, and the window says why.
void TestSoundFilesSection::refusalKeepsTheOldSound_data()
{
    // The kind is none where the problem alone gives the reason. For an unreadable file the kind
    // supplies the whole wording, and for a copy that was not kept it supplies the part in
    // brackets. tooLongForUse depends on the use: 2 seconds for a knock, 30 for the bell.
    QTest::addColumn<SoundUse>("use");
    QTest::addColumn<SoundProblem>("problem");
    QTest::addColumn<ErrorKind>("kind");
    QTest::addColumn<QString>("why");
    QTest::newRow("larger than 50 MiB") << SoundUse::knock << SoundProblem::tooBig << ErrorKind::none
                                        << "文件超过 50 MiB";
    QTest::newRow("11 minutes") << SoundUse::chant << SoundProblem::tooLong << ErrorKind::none << "声音超过 10 分钟";
    QTest::newRow("a 2.5 s knock") << SoundUse::knock << SoundProblem::tooLongForUse << ErrorKind::none
                                   << "叩击声不能超过 2 秒";
    QTest::newRow("a 31 s bell") << SoundUse::bell << SoundProblem::tooLongForUse << ErrorKind::none
                                 << "圆满铃声不能超过 30 秒";
    QTest::newRow("not audio") << SoundUse::knock << SoundProblem::notAudio << ErrorKind::none
                               << "不是能播放的声音文件";
    QTest::newRow("no permission") << SoundUse::knock << SoundProblem::unreadable << ErrorKind::noReadPermission
                                   << "没有读取权限";
    QTest::newRow("a fifo") << SoundUse::chant << SoundProblem::unreadable << ErrorKind::notAFile << "不是普通文件";
    QTest::newRow("truncated") << SoundUse::bell << SoundProblem::unreadable << ErrorKind::damaged << "文件已损坏";
    QTest::newRow("disk full") << SoundUse::knock << SoundProblem::notKept << ErrorKind::diskFull
                               << "无法保存它的副本（磁盘已满）";
}

void TestSoundFilesSection::refusalKeepsTheOldSound()
{
    QFETCH(SoundUse, use);
    QFETCH(SoundProblem, problem);
    QFETCH(ErrorKind, kind);
    QFETCH(QString, why);
    // The path is built from the use's name, so one body serves all three uses, and each should
    // show "old.wav" again after the refusal.
    const QString old =
        QStringLiteral("/data/koulingban/sounds/%1-00000000000000aa-old.wav").arg(SoundFiles::useName(use));
    SoundFiles::choose(*m_settings, use, old);
    open();
    // Taken after open(), because the players were given their sources while the screens were
    // built.
    const qsizetype before = m_sounds->calls.size();
    section()->take(use, QStringLiteral("/home/someone/bad.mp3"));
    QCOMPARE(m_files.calls.size(), 1);
    QCOMPARE(m_files.calls[0].path, QStringLiteral("/home/someone/bad.mp3"));
    QCOMPARE(section()->choice(use)->text(), QStringLiteral("正在检查所选文件…"));
    // A second pick while the first is checked waits for it.
    section()->take(use, QStringLiteral("/home/someone/other.mp3"));
    QCOMPARE(m_files.calls.size(), 1);

    // The third value is the path of the kept copy, empty for a refusal.
    m_files.answer({problem, kind, {}});
    QCOMPARE(notice(), QStringLiteral("未能选用这个声音文件：%1。原来的声音保持不变。").arg(why));
    QCOMPARE(SoundFiles::chosen(*m_settings, use), old);
    QCOMPARE(section()->choice(use)->text(), QStringLiteral("old.wav"));
    // No player was given another source.
    QCOMPARE(m_sounds->calls.mid(before).filter(QStringLiteral(":source")), QStringList());
}

// Taken, the copy plays from the next knock on, and 设置 names it.
void TestSoundFilesSection::takenPlaysFromTheNextKnock()
{
    open();
    section()->take(SoundUse::knock, QStringLiteral("/home/someone/木鱼.wav"));
    // The setting gets the path of the copy, not the one the person picked.
    const QString copy = QStringLiteral("/data/koulingban/sounds/knock-0123456789abcdef-木鱼.wav");
    m_files.answer({SoundProblem::none, ErrorKind::none, copy});
    QCOMPARE(m_settings->knockFile(), copy);
    QCOMPARE(section()->choice(SoundUse::knock)->text(), QStringLiteral("木鱼.wav"));
    QCOMPARE(notice(), QStringLiteral("已选用叩击声：木鱼.wav"));
    m_nav->pop();
    QTRY_COMPARE(m_nav->currentScreen(), m_home);
    m_home->add();
    QCOMPARE(plays(QStringLiteral("knock-0123456789abcdef-木鱼")), 1);
    QCOMPARE(plays(QStringLiteral("qorvane")), 0);
}

// A new chant while the chant plays: it is stopped by its new source and started again as the new one.
void TestSoundFilesSection::newChantRestartsIt()
{
    open();
    m_nav->pop();
    QTRY_COMPARE(m_nav->currentScreen(), m_home);
    m_home->add();
    QCOMPARE(plays(QStringLiteral("the_great_compassion_mantra")), 1);
    // The whole slice after this point is compared, so a separate stop, a second play or the
    // reverse order would fail.
    const qsizetype before = m_sounds->calls.size();
    m_settings->setChantFile(QStringLiteral("/data/koulingban/sounds/chant-0123456789abcdef-心经.flac"));
    QCOMPARE(m_sounds->calls.mid(before), QStringList({QStringLiteral("chant-0123456789abcdef-心经:source"),
                                                       QStringLiteral("chant-0123456789abcdef-心经:play")}));
    // Stopped, a new chant waits for the next knock.
    m_settings->resetChantFile();
    // The chant is still playing when the choice is reset, so the built-in one starts without
    // another knock. Skipping two entries passes over the source and play checked above, which
    // leaves one new play.
    QCOMPARE(m_sounds->calls.mid(before + 2).filter(QStringLiteral(":play")).size(), 1);
}

void TestSoundFilesSection::bellFollows()
{
    m_settings->setRoundSize(2);
    open();
    m_nav->pop();
    QTRY_COMPARE(m_nav->currentScreen(), m_home);
    // Set with the knock screen already built, so its existing bell has to take up the change.
    m_settings->setBellFile(QStringLiteral("/data/koulingban/sounds/bell-0123456789abcdef-磬.ogg"));
    // Of two knocks in a row exactly one completes a round of 2, so one ring is due whatever
    // today's count was before.
    m_home->add();
    m_home->add();
    QCOMPARE(plays(QStringLiteral("bell-0123456789abcdef-磬")), 1);
    QCOMPARE(plays(QStringLiteral("bell")), 0);
}

void TestSoundFilesSection::resetGoesBackToDefault()
{
    m_settings->setKnockFile(Kept);
    open();
    QTest::mouseClick(section()->resetButton(SoundUse::knock), Qt::LeftButton);
    QCOMPARE(m_settings->knockFile(), QString());
    // Going back to the default removes the key; it does not store an empty path.
    QVERIFY(!m_file.entries.contains(Settings::knockFileKey));
    QCOMPARE(section()->choice(SoundUse::knock)->text(), QStringLiteral("默认"));
    // The knock screen's player, made with the old sound, has the built-in one again.
    QCOMPARE(m_sounds->calls.filter(QStringLiteral("knock-00000000000000aa-old knock:source")).size(), 1);
    QCOMPARE(m_sounds->calls.filter(QStringLiteral("qorvane:source")).size(), 1);
}

// 试听 plays the choice once; the chant's plays until stopped.
void TestSoundFilesSection::previewPlaysEachOnce_data()
{
    // An empty choice stands for the built-in sound; "heard" is the name the log uses for what
    // should play.
    QTest::addColumn<SoundUse>("use");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("heard");
    QTest::newRow("default knock") << SoundUse::knock << QString() << "qorvane";
    QTest::newRow("own knock") << SoundUse::knock << Kept << "knock-00000000000000aa-old knock";
    QTest::newRow("default bell") << SoundUse::bell << QString() << "bell";
    QTest::newRow("own chant") << SoundUse::chant << "/data/koulingban/sounds/chant-00000000000000bb-经.opus"
                               << "chant-00000000000000bb-经";
}

void TestSoundFilesSection::previewPlaysEachOnce()
{
    QFETCH(SoundUse, use);
    QFETCH(QString, chosen);
    QFETCH(QString, heard);
    SoundFiles::choose(*m_settings, use, chosen);
    open();
    // Counted from here, so that only what the button causes is measured.
    const int before = plays(heard);
    const qsizetype calls = m_sounds->calls.size();
    QPushButton* preview = section()->previewButton(use);
    preview->setFocus();
    QTest::keyClick(preview, Qt::Key_Space);
    QCOMPARE(plays(heard), before + 1);
    // Only the chant's preview is set to loop; a knock or bell ends by itself and needs no stop.
    QCOMPARE(m_sounds->calls.mid(calls).filter(QStringLiteral(":loop")).size(), use == SoundUse::chant ? 1 : 0);
    if (use == SoundUse::chant) {
        QCOMPARE(preview->text(), QStringLiteral("停止试听"));
        QTest::keyClick(preview, Qt::Key_Space);
        QCOMPARE(m_sounds->calls.last(), heard + QStringLiteral(":stop"));
        QCOMPARE(preview->text(), QStringLiteral("试听"));
    }
    // For the chant this also proves that the second press stopped the sound and did not start it
    // again.
    QCOMPARE(plays(heard), before + 1);
}

void TestSoundFilesSection::chantPreviewStopsWhenLeft()
{
    open();
    QTest::mouseClick(section()->previewButton(SoundUse::chant), Qt::LeftButton);
    // Taken after the click, so the stop must come from leaving the page. No knock is made here,
    // so the chant being heard is the preview's.
    const qsizetype before = m_sounds->calls.size();
    m_nav->pop();
    QTRY_COMPARE(m_nav->currentScreen(), m_home);
    QVERIFY(m_sounds->calls.mid(before).contains(QStringLiteral("the_great_compassion_mantra:stop")));
}

// Tab reaches each button once, in the order of the rows, with its Chinese name.
void TestSoundFilesSection::byTabWithNames()
{
    // Gives the bell row something to reset. A disabled button takes no focus, so the knock and
    // chant rows yield two names each and the bell row three, seven in all.
    m_settings->setBellFile(QStringLiteral("/data/koulingban/sounds/bell-0123456789abcdef-磬.ogg"));
    open();
    QPushButton* first = section()->pickButton(SoundUse::knock);
    first->setFocus();
    QStringList names;
    // Follows the real focus after each Tab and ends when it leaves the section, so a button
    // reached twice or out of order shows up in the list.
    for (QWidget* focus = first; focus && section()->isAncestorOf(focus); focus = QApplication::focusWidget()) {
        names << focus->accessibleName();
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    QCOMPARE(names, QStringList({QStringLiteral("为叩击声选择文件"), QStringLiteral("试听叩击声"),
                                 QStringLiteral("为诵经选择文件"), QStringLiteral("试听诵经"),
                                 QStringLiteral("为圆满铃声选择文件"), QStringLiteral("圆满铃声恢复默认"),
                                 QStringLiteral("试听圆满铃声")}));
}

// The test class is defined in this .cpp, so its moc output has to be included after it.
QTEST_MAIN(TestSoundFilesSection)
#include "tst_soundfilessection.moc"
