/*
 * Checks the settings at three levels: what hand-written configuration text is read as, what the
 * setters store and announce, and whether the README's table agrees with the declarations. The
 * reading tests write a file, put a store and then a Settings over it, and compare typed values
 * and console lines. The setter tests listen through a spy; one reopens the same file for a second
 * run, the other looks straight into a store in memory. The README test builds its expected rows
 * from the declarations by macro. Each test or data row gets a new temporary directory and has
 * console output captured.
 */
#include "consolecapture.h"
#include "fakes.h"
#include "inisettingsstore.h"
#include "settings.h"
#include "settingsspy.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace klb;
using klb::test::ConsoleCapture;

namespace {

// A setting as the test reads it back: its typed value, as text.
QString read(const Settings& settings, const QString& key)
{
    // Numbers become decimal text and switches the words true or false, so that a single text
    // column can hold the expected value of every row, whatever the setting's type.
    if (key == Settings::knockVolumeKey)
        return QString::number(settings.knockVolume());
    if (key == Settings::chantVolumeKey)
        return QString::number(settings.chantVolume());
    if (key == Settings::roundSizeKey)
        return QString::number(settings.roundSize());
    if (key == Settings::dailyGoalKey)
        return QString::number(settings.dailyGoal());
    if (key == Settings::appearanceKey)
        return QString::number(settings.appearance());
    if (key == Settings::roundBellKey)
        return settings.roundBell() ? "true" : "false";
    if (key == Settings::floatingMeritKey)
        return settings.floatingMerit() ? "true" : "false";
    if (key == Settings::trayIconKey)
        return settings.trayIcon() ? "true" : "false";
    if (key == Settings::closeToTrayKey)
        return settings.closeToTray() ? "true" : "false";
    if (key == Settings::knockAnywhereKey)
        return settings.knockAnywhere() ? "true" : "false";
    if (key == Settings::autostartKey)
        return settings.autostart() ? "true" : "false";
    if (key == Settings::knockAnywhereShortcutKey)
        return settings.knockAnywhereShortcut();
    // No row expects this text, so a row whose key has no branch above fails its comparison
    // instead of passing unnoticed.
    return QStringLiteral("<unknown key>");
}

// A default as the README's table writes it.
QString shown(const IntSetting& declared)
{
    return QStringLiteral("`%1`").arg(declared.fallback);
}
// The overloads are picked by the type of the declaration handed over in KLB_ROW. A setting of a
// new type needs its own overload here, or the README test will not compile.
QString shown(const BoolSetting& declared)
{
    return declared.fallback ? QStringLiteral("`true`") : QStringLiteral("`false`");
}
QString shown(const TextSetting& declared)
{
    return QStringLiteral("`%1`").arg(QString::fromUtf8(declared.fallback));
}
// A rectangle is declared without a default to print: its getter gives an optional, empty until
// one is set.
QString shown(const RectSetting&)
{
    return QStringLiteral("none");
}

// What a row must say beside its default: an int's greatest value.
bool saysRange(const IntSetting& declared, const QString& meaning)
{
    // The number is looked for as plain digits: a greatest value of 100000 is found in a row
    // saying "100000", but not in one saying "100,000".
    return meaning.contains(QString::number(declared.most));
}
// Every other type of declaration lands here and passes, since overload resolution prefers the
// plain function above for an IntSetting.
template <typename Declared>
bool saysRange(const Declared&, const QString&)
{
    return true;
}

// The rows of the first table under the README's heading.
QStringList readmeTable(const QString& heading)
{
    QFile file(QStringLiteral(QT_TESTCASE_SOURCEDIR "/../../README.md"));
    // A file that cannot be opened gives no rows, as does a missing heading below; the caller's
    // comparison with the declared rows then fails, so neither needs an error of its own.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    QStringList rows;
    // This matches a whole line, so the heading must be passed with its marks, exactly as the
    // README has it.
    qsizetype at = lines.indexOf(heading);
    if (at < 0)
        return {};
    // Skips any prose between the heading and the table. Without a table this stops at the end of
    // the file, and the bound in the next loop still holds after two is added.
    for (++at; at < lines.size() && !lines[at].startsWith(u'|'); ++at) {
    }
    // Past the header and the line under it.
    for (at += 2; at < lines.size() && lines[at].startsWith(u'|'); ++at)
        rows << lines[at];
    return rows;
}

} // namespace

class TestSettings final : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs this before every data row too. Emplacing destroys the former directory with
    // its files, so no row can read a configuration left by another.
    void init()
    {
        m_dir.emplace();
        m_capture.into(&m_lines);
    }
    void cleanup() { m_capture.release(); }

    // What the file holds (written by hand), and what the app reads.
    void readsOrDefaults_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("line");     // the line under its group; empty: none
        QTest::addColumn<QString>("expected"); // read back
        QTest::addColumn<bool>("said");        // said to be bad on the console
        const QString knock = Settings::knockVolumeKey;
        // An empty line leaves the group with no entry in it: the default is read, and nothing is
        // said, since an absent setting is not a bad one.
        QTest::newRow("volume absent") << knock << ""
                                       << "100" << false;
        QTest::newRow("volume 0") << knock << "knockVolume=0"
                                  << "0" << false;
        QTest::newRow("volume 55") << knock << "knockVolume=55"
                                   << "55" << false;
        QTest::newRow("volume 100") << knock << "knockVolume=100"
                                    << "100" << false;
        QTest::newRow("volume 101") << knock << "knockVolume=101"
                                    << "100" << true;
        // The default, 100, and not the nearer bound, 0: a bad entry is replaced, not moved into
        // range.
        QTest::newRow("volume -1") << knock << "knockVolume=-1"
                                   << "100" << true;
        QTest::newRow("volume text") << knock << "knockVolume=loud"
                                     << "100" << true;
        // Must not be cut to 50: a fraction is refused whole.
        QTest::newRow("volume fraction") << knock << "knockVolume=50.5"
                                         << "100" << true;
        // Twenty digits, more than 64 bits can hold: the entry must be refused, not wrapped round
        // to some number in range.
        QTest::newRow("volume huge") << knock << "knockVolume=99999999999999999999"
                                     << "100" << true;
        QTest::newRow("chant 30") << Settings::chantVolumeKey << "chantVolume=30"
                                  << "30" << false;
        QTest::newRow("round absent") << Settings::roundSizeKey << ""
                                      << "0" << false;
        QTest::newRow("round 108") << Settings::roundSizeKey << "roundSize=108"
                                   << "108" << false;
        QTest::newRow("round 10000") << Settings::roundSizeKey << "roundSize=10000"
                                     << "10000" << false;
        // One past the greatest size reads as the default 0, not as 10000. The setters differ:
        // they bring a number to the nearest bound.
        QTest::newRow("round 10001") << Settings::roundSizeKey << "roundSize=10001"
                                     << "0" << true;
        QTest::newRow("goal 100000") << Settings::dailyGoalKey << "dailyGoal=100000"
                                     << "100000" << false;
        QTest::newRow("goal 100001") << Settings::dailyGoalKey << "dailyGoal=100001"
                                     << "0" << true;
        QTest::newRow("bell absent") << Settings::roundBellKey << ""
                                     << "true" << false;
        QTest::newRow("bell false") << Settings::roundBellKey << "roundBell=false"
                                    << "false" << false;
        // The default is true as well, so the value alone would not show whether "yes" was taken;
        // the console note does.
        QTest::newRow("bell yes") << Settings::roundBellKey << "roundBell=yes"
                                  << "true" << true;
        // Taken as a number this would turn the bell off; only the words true and false count.
        QTest::newRow("bell 0") << Settings::roundBellKey << "roundBell=0"
                                << "true" << true;
        QTest::newRow("appearance absent") << Settings::appearanceKey << ""
                                           << "0" << false;
        QTest::newRow("appearance dark") << Settings::appearanceKey << "appearance=1"
                                         << "1" << false;
        QTest::newRow("appearance system") << Settings::appearanceKey << "appearance=2"
                                           << "2" << false;
        // The row above shows 2 accepted, so this is the first number past the range.
        QTest::newRow("appearance 3") << Settings::appearanceKey << "appearance=3"
                                      << "0" << true;
        QTest::newRow("appearance word") << Settings::appearanceKey << "appearance=dark"
                                         << "0" << true;
        QTest::newRow("floating absent") << Settings::floatingMeritKey << ""
                                         << "false" << false;
        QTest::newRow("floating true") << Settings::floatingMeritKey << "floatingMerit=true"
                                       << "true" << false;
        QTest::newRow("tray absent") << Settings::trayIconKey << ""
                                     << "true" << false;
        QTest::newRow("close to tray absent") << Settings::closeToTrayKey << ""
                                              << "false" << false;
        QTest::newRow("anywhere absent") << Settings::knockAnywhereKey << ""
                                         << "false" << false;
        QTest::newRow("shortcut absent") << Settings::knockAnywhereShortcutKey << ""
                                         << "Ctrl+Alt+K" << false;
        QTest::newRow("shortcut set") << Settings::knockAnywhereShortcutKey << "knockAnywhereShortcut=Meta+F9"
                                      << "Meta+F9" << false;
        QTest::newRow("autostart absent") << Settings::autostartKey << ""
                                          << "false" << false;
    }
    void readsOrDefaults()
    {
        QFETCH(QString, key);
        QFETCH(QString, line);
        QFETCH(QString, expected);
        QFETCH(bool, said);
        const QString path = m_dir->filePath(QStringLiteral("koulingban.conf"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The part of the key before the slash is the group and the rest is the entry's name,
            // so each row's line must carry the name that belongs to its key.
            file.write("[" + key.section(u'/', 0, 0).toUtf8() + "]\n" + line.toUtf8() + "\n");
        }
        // The block above has closed the file by now, so its bytes are written out before the
        // store reads them.
        IniSettingsStore store(path);
        const Settings settings(store);
        QCOMPARE(read(settings, key), expected);
        // Read again on purpose: a note repeated on each read would make two lines, and the count
        // below allows one at most.
        QCOMPARE(read(settings, key), expected);
        // Said once, however often it is read.
        QCOMPARE(m_lines.filter(key).size(), said ? 1 : 0);
    }

    void tornFileReadsAsDefaults()
    {
        const QString path = m_dir->filePath(QStringLiteral("koulingban.conf"));
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[sound]\nknockVolume=4");
            // The length is given because the first byte is a NUL, at which a plain C string would
            // end. Eight takes in the seven bytes written here and the literal's own terminator.
            file.write(QByteArray("\0\xff\xfe[cou", 8));
        }
        IniSettingsStore store(path);
        const Settings settings(store);
        // The tear runs through this very entry, so only the range is promised: the 4 may survive
        // or the default may take its place. The settings below have no entry at all and must read
        // as their defaults.
        QVERIFY(settings.knockVolume() >= 0 && settings.knockVolume() <= 100);
        QCOMPARE(settings.roundSize(), 0);
        QCOMPARE(settings.dailyGoal(), 0);
        QCOMPARE(settings.roundBell(), true);
    }

    void changesAreKeptAndAnnounced()
    {
        const QString path = m_dir->filePath(QStringLiteral("koulingban.conf"));
        {
            // The scope ends this store before another opens the same path, so the values checked
            // further down have come through the file and not from memory.
            IniSettingsStore store(path);
            Settings settings(store);
            klb::test::SettingsSpy changed(settings);
            settings.setRoundSize(108);
            settings.setRoundSize(108); // no change, no news
            settings.setRoundBell(false);
            settings.setKnockAnywhereShortcut(QStringLiteral("Ctrl+Alt+J"));
            settings.setMiniWindowGeometry(QRect(10, 20, 160, 180));
            // Round size, bell, shortcut and geometry, one each; the second 108 adds none.
            QCOMPARE(changed.keys.size(), 4);
            QCOMPARE(changed.keys.first(), Settings::roundSizeKey);
            // The bell was set to false above, so going back to the default true changes what is
            // read and counts as news.
            settings.resetRoundBell();
            QCOMPARE(changed.keys.size(), 5);
        }
        // The next run.
        IniSettingsStore store(path);
        const Settings settings(store);
        QCOMPARE(settings.roundSize(), 108);
        QCOMPARE(settings.roundBell(), true);
        QCOMPARE(settings.knockAnywhereShortcut(), QStringLiteral("Ctrl+Alt+J"));
        QCOMPARE(settings.miniWindowGeometry(), std::optional<QRect>(QRect(10, 20, 160, 180)));
        // What the setters wrote must be read back without being called bad.
        QVERIFY(m_lines.isEmpty());
    }

    // A setter keeps to the declaration: a number in its range, no empty text, none for none; and
    // it announces only what changes what is read.
    void settersKeepToTheDeclaration()
    {
        klb::test::MemorySettingsStore file;
        // Put in before Settings is made, as if a bad value had been written by hand.
        file.entries.insert(Settings::chantVolumeKey, QStringLiteral("loud"));
        Settings settings(file);
        const klb::test::SettingsSpy changed(settings);
        settings.setKnockVolume(150);
        settings.setRoundSize(-3);
        settings.setDailyGoal(100001);
        // 150 is brought down to 100 and stored, though 100 is the default too and nothing is
        // announced for it.
        QCOMPARE(file.entries.value(Settings::knockVolumeKey), QVariant(100));
        QCOMPARE(file.entries.value(Settings::roundSizeKey), QVariant(0));
        QCOMPARE(settings.dailyGoal(), 100000);
        // The bad entry goes for the value set, though what is read stays 100.
        settings.setChantVolume(100);
        QCOMPARE(file.entries.value(Settings::chantVolumeKey), QVariant(100));
        // Blank text counts as empty: the entry is removed, and the default shortcut is read
        // again.
        settings.setKnockAnywhereShortcut(QStringLiteral("  "));
        QVERIFY(!file.entries.contains(Settings::knockAnywhereShortcutKey));
        settings.setMiniWindowGeometry(QRect(1, 2, 160, 180));
        settings.setMiniWindowGeometry(std::nullopt);
        QVERIFY(!file.entries.contains(Settings::miniWindowGeometryKey));
        // The goal went from 0 to 100000, and the geometry was set and then cleared. The knock
        // volume stayed at 100, the round size at 0, the chant volume at 100 and the shortcut at
        // its default, so those calls are silent.
        QCOMPARE(changed.keys, (QStringList{Settings::dailyGoalKey, Settings::miniWindowGeometryKey,
                                            Settings::miniWindowGeometryKey}));
        // One note about "loud" is allowed but not required, so it stays open whether a setter
        // reads the old entry first.
        QVERIFY(m_lines.filter(Settings::chantVolumeKey).size() <= 1);
    }

    // The README's table of settings is the declarations', row for row.
    void readmeTableIsTheDeclarations()
    {
        QStringList expected;
// KLB_SETTINGS expands this once for each setting. The name is pasted into the members it needs:
// knockVolume gives Settings::knockVolumeKey and Settings::knockVolumeDeclared. The parameters
// that go unused must stay, as the list passes all six. A range missing from a row ends the test
// at once, with the setting's name as the message.
#define KLB_ROW(Type, name, Name, key, declared, row)                                                                  \
    expected << QStringLiteral("| `[%1] %2` | %3 | %4 |")                                                              \
                    .arg(Settings::name##Key.section(u'/', 0, 0), Settings::name##Key.section(u'/', 1),                \
                         shown(Settings::name##Declared), QString::fromUtf8(row));                                     \
    QVERIFY2(saysRange(Settings::name##Declared, QString::fromUtf8(row)), #name);
        // Rows are gathered in the order of the declarations, and the lists are compared in order,
        // so the README must keep that order too.
        KLB_SETTINGS(KLB_ROW)
#undef KLB_ROW
        QCOMPARE(readmeTable(QStringLiteral("## Settings (设置)")), expected);
    }

private:
    std::optional<QTemporaryDir> m_dir;
    QStringList m_lines;
    // Declared after m_lines, and so destroyed before it: the list it was given a pointer to
    // outlives it.
    ConsoleCapture m_capture;
};

QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
