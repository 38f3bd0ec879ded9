/*
 * Runs KeptSounds over an in-memory settings store and a fake that holds each file question until
 * the test answers it. One check() asks about the three chosen sounds, and the answers are then
 * given one at a time, so that a setting can change between a question and its answer. A lost copy
 * shows in the settings, in the store and in the told list.
 */
#include "fakes.h"
#include "keptsounds.h"
#include "settings.h"

#include <QTest>

using namespace klb;
using namespace klb::test;

class TestKeptSounds final : public QObject {
    Q_OBJECT

private slots:
    // A copy that no longer reads goes back to 默认, said once; one that reads, or one chosen anew
    // meanwhile, stays.
    void lostCopyFallsBackOnce()
    {
        MemorySettingsStore file;
        Settings settings(file);
        HeldSoundFiles files;
        QStringList told;
        KeptSounds kept(files, settings, [&told](const QString& text) { told << text; });
        const QString knock = QStringLiteral("/d/sounds/knock-00000000000000aa-k.wav");
        const QString chant = QStringLiteral("/d/sounds/chant-00000000000000aa-c.wav");
        const QString bell = QStringLiteral("/d/sounds/bell-00000000000000aa-b.wav");
        settings.setKnockFile(knock);
        settings.setChantFile(chant);
        settings.setBellFile(bell);
        kept.check();
        QCOMPARE(files.calls.size(), 3);
        QCOMPARE(files.calls[0].path, knock);
        QVERIFY(files.calls[0].check);

        // Answers go to the oldest question: this one is for the knock, the next for the chant,
        // the last for the bell.
        files.answer({SoundProblem::unreadable, ErrorKind::notFound, {}});
        QCOMPARE(settings.knockFile(), QString());
        // The entry is removed, not stored empty.
        QVERIFY(!file.entries.contains(Settings::knockFileKey));
        QCOMPARE(told, QStringList{QStringLiteral("无法再读取所选的叩击声，已改用默认声音。")});

        files.answer({SoundProblem::none, ErrorKind::none, chant});
        QCOMPARE(settings.chantFile(), chant);

        // The question still out names the aa copy, so its failure must not reset the bb choice.
        settings.setBellFile(QStringLiteral("/d/sounds/bell-00000000000000bb-new.wav"));
        files.answer({SoundProblem::unreadable, ErrorKind::damaged, {}});
        QCOMPARE(settings.bellFile(), QStringLiteral("/d/sounds/bell-00000000000000bb-new.wav"));
        QCOMPARE(told.size(), 1);

        // Nothing chosen: nothing asked.
        settings.resetKnockFile();
        settings.resetChantFile();
        settings.resetBellFile();
        kept.check();
        QCOMPARE(files.calls.size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestKeptSounds)
#include "tst_keptsounds.moc"
