/*
 * Drives the real settings page over an ini file in a temporary directory and checks what reaches
 * the disk. A test may first write that file; open() then builds store, settings and navigator
 * over it, in that order. The store's count of writes, read after a flush, is set against the
 * file's own bytes.
 */
#include "inisettingsstore.h"
#include "myapp.h"
#include "navigator.h"
#include "settings.h"
#include "settingspage.h"

#include <QFile>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace klb;

// The settings screen over koulingban.conf itself.
class TestSettingsFile final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void openingWritesNothing();
    void aDragIsAFewWrites();

private:
    void open();
    SettingsPage* page() const { return qobject_cast<SettingsPage*>(m_nav->currentScreen()); }
    QByteArray onDisk() const;

    std::optional<QTemporaryDir> m_dir;
    QString m_path;
    std::optional<IniSettingsStore> m_store;
    std::optional<Settings> m_settings;
    std::unique_ptr<Navigator> m_nav;
};

void TestSettingsFile::init()
{
    m_dir.emplace();
    m_path = m_dir->filePath(QStringLiteral("koulingban.conf"));
}

void TestSettingsFile::cleanup()
{
    // Reverse of the order in open(): the page uses the settings and the settings use the store,
    // so neither may go first.
    m_nav.reset();
    m_settings.reset();
    m_store.reset();
}

void TestSettingsFile::open()
{
    // The store is made here and not in init(), so that a test can put its own file at m_path
    // beforehand.
    m_store.emplace(m_path);
    m_settings.emplace(*m_store);
    m_nav = std::make_unique<Navigator>(&MyApp::theme);
    Settings* settings = &*m_settings;
    m_nav->addRoute(QStringLiteral("/settings_page"),
                    [settings](Navigator& nav) -> QWidget* { return new SettingsPage(nav, *settings); });
    m_nav->pushNamed(QStringLiteral("/settings_page"));
    m_nav->resize(400, 700);
    m_nav->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_nav.get()));
    QVERIFY(page());
}

QByteArray TestSettingsFile::onDisk() const
{
    // A file that is missing or cannot be opened reads as empty, so a caller can poll this before
    // the first write.
    QFile file(m_path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// What the user wrote, bad values and all, is not written back by looking at it.
void TestSettingsFile::openingWritesNothing()
{
    const QByteArray written = "[count]\nroundSize=many\n\n[desktop]\ncloseToTray=true\ntrayIcon=false\n\n"
                               "[sound]\nchantVolume=\nknockVolume=140\n";
    {
        QFile file(m_path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(written);
    }
    open();
    // The 140 in the file shows as 100 on the slider, while the file itself must keep its 140.
    QCOMPARE(page()->knockVolume()->value(), 100);
    // Flushed before counting, so that a write still pending would show up too.
    m_store->flush();
    QCOMPARE(m_store->writes(), 0);
    QCOMPARE(onDisk(), written);
}

// A drag of the slider over fifty values: one write or two, and the last value on disk.
void TestSettingsFile::aDragIsAFewWrites()
{
    open();
    QSlider* slider = page()->knockVolume();
    slider->setSliderDown(true);
    // 99 down to 50 is fifty values; events are processed after each, so a timed save can come due
    // in mid-drag.
    for (int volume = 99; volume >= 50; --volume) {
        slider->setSliderPosition(volume);
        QCoreApplication::processEvents();
    }
    slider->setSliderDown(false);
    QCOMPARE(m_settings->knockVolume(), 50);
    // The setting holds 50 at once, but the file may follow later, so it is polled.
    QTRY_VERIFY(onDisk().contains("knockVolume=50"));
    m_store->flush();
    QVERIFY2(m_store->writes() <= 2, qPrintable(QStringLiteral("%1 writes").arg(m_store->writes())));
}

QTEST_MAIN(TestSettingsFile)
#include "tst_settingsfile.moc"
