/*
 * Changes the appearance setting while real screens are open and compares grabbed pixels, palettes
 * and style sheets with the schemes' own colours. A choice written to Settings reaches the
 * CurrentScheme through the Appearance, and the Navigator following that scheme brings it to the
 * widgets. init() builds the first three over a fake desktop; each test then calls open() for the
 * window before it changes anything. Tests change the setting directly, through the combo box of
 * the settings page, or by an answer from the fake desktop.
 */
#include "appearance.h"
#include "currentscheme.h"
#include "dialogoverlay.h"
#include "fakes.h"
#include "heatmapview.h"
#include "homefixture.h"
#include "iconbutton.h"
#include "myapp.h"
#include "myhomepage.h"
#include "navigator.h"
#include "settings.h"
#include "settingspage.h"
#include "statspage.h"

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

using namespace klb;
using namespace klb::test;

// 外观 applied live: every view of the window redrawn from the scheme chosen, and 跟随系统 following
// the desktop's answers.
class TestAppearance final : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void knockScreenFollows_data();
    void knockScreenFollows();
    void settingsFollowWhileOpen();
    void openDialogFollows();
    void statisticsFollow();
    void followsTheDesktop();

private:
    void open();
    // Draws the widget and its children into an image, so nothing has to be visible on screen. The
    // point counts the image's own pixels.
    QRgb pixelAt(QWidget& widget, QPoint at) const { return widget.grab().toImage().pixel(at); }

    // Members built over others are declared after them: Settings refers to m_file, and the
    // navigator to the fakes above it.
    MemorySettingsStore m_file;
    std::unique_ptr<Settings> m_settings;
    FakeDesktopColorScheme m_desktop;
    std::unique_ptr<CurrentScheme> m_current;
    std::unique_ptr<Appearance> m_appearance;
    HeldUserFiles m_files;
    FakeMeritStore m_store;
    FakeRecord m_record;
    TimerBoard m_timers;
    std::unique_ptr<Navigator> m_nav;
    // Set by open() and not cleared by cleanup(), so a test reads it only after its own open().
    MyHomePage* m_home = nullptr;
    // From the same seed as the CurrentScheme in init(), so colours can be compared exactly.
    const ColorScheme m_dark = ColorScheme::darkFromSeed(MyApp::seedColour);
};

// The desktop fake is replaced too: followsTheDesktop() counts its watches from 0, and the 跟随系统
// row of an earlier test has already caused one.
void TestAppearance::init()
{
    m_file.entries.clear();
    m_desktop = FakeDesktopColorScheme();
    m_settings = std::make_unique<Settings>(m_file);
    m_current = std::make_unique<CurrentScheme>(MyApp::seedColour);
    m_appearance = std::make_unique<Appearance>(*m_settings, *m_current, &m_desktop);
}

// The reverse of building: the navigator follows the scheme and its settings route holds a raw
// Settings pointer, and the appearance refers to both, so each goes before what it uses.
void TestAppearance::cleanup()
{
    m_nav.reset();
    m_appearance.reset();
    m_current.reset();
    m_settings.reset();
}

void TestAppearance::open()
{
    m_nav = knockScreenNavigator(m_store, m_record, m_timers.factory(), std::make_shared<SoundLog>(), m_settings.get());
    m_nav->follow(*m_current);
    Settings* settings = m_settings.get();
    // The route keeps the plain pointer, which stays good because cleanup() drops the navigator
    // before the settings.
    m_nav->addRoute(QStringLiteral("/settings_page"),
                    [settings](Navigator& nav) -> QWidget* { return new SettingsPage(nav, *settings); });
    // The function handed over returns 0 each time, so nothing derived from it can differ between
    // the images statisticsFollow() compares.
    m_nav->addRoute(QStringLiteral("/stats_page"), [this](Navigator& nav) -> QWidget* {
        return new StatsPage(
            nav, m_record, [] { return qint64(0); }, m_files);
    });
    m_home = openKnockScreen(*m_nav);
    QVERIFY(m_home);
}

void TestAppearance::knockScreenFollows_data()
{
    QTest::addColumn<int>("choice");
    QTest::addColumn<bool>("dark");
    QTest::newRow("浅色") << int(Appearance::light) << false;
    QTest::newRow("深色") << int(Appearance::dark) << true;
    // No answer from the desktop yet: light.
    QTest::newRow("跟随系统, unanswered") << int(Appearance::followDesktop) << false;
}

void TestAppearance::knockScreenFollows()
{
    QFETCH(int, choice);
    QFETCH(bool, dark);
    open();
    // The light face has fixed colours of its own, while the dark one is worked out from the dark
    // scheme; hence the two ways of getting the expected colours below.
    const FaceColours light = FaceColours::light();
    QCOMPARE(pixelAt(*m_home, {5, 300}), light.face);
    QCOMPARE(m_home->findChild<QLabel*>(QStringLiteral("merit"))->palette().color(QPalette::WindowText).rgb(),
             light.ink);

    m_settings->setAppearance(choice);
    const FaceColours now = dark ? FaceColours::of(m_dark) : light;
    QCOMPARE(m_current->isDark(), dark);
    QCOMPARE(pixelAt(*m_home, {5, 300}), now.face);
    QCOMPARE(m_home->findChild<QLabel*>(QStringLiteral("merit"))->palette().color(QPalette::WindowText).rgb(), now.ink);
    auto* reset = m_home->findChild<IconButton*>(QStringLiteral("resetButton"));
    // Sampled at the middle of the top edge, two pixels down: inside the button's fill and above
    // its icon.
    QCOMPARE(pixelAt(*reset, {reset->width() / 2, 2}), now.control);

    // And back, with nothing left of the dark face.
    m_settings->setAppearance(Appearance::light);
    QCOMPARE(pixelAt(*m_home, {5, 300}), light.face);
    QCOMPARE(pixelAt(*reset, {reset->width() / 2, 2}), light.control);
}

// Checks both directions: the combo box writes the setting and its stored entry, and a setting
// changed elsewhere moves the combo box.
void TestAppearance::settingsFollowWhileOpen()
{
    open();
    m_nav->pushNamed(QStringLiteral("/settings_page"));
    QWidget* page = m_nav->currentScreen();
    auto* body = page->findChild<QWidget*>(QStringLiteral("settingsBody"));
    auto* choice = page->findChild<QComboBox*>(QStringLiteral("appearance"));
    QVERIFY(body && choice);
    QCOMPARE(choice->currentIndex(), 0);
    // Taken before any change. The light page leaves this colour to the style, so the way back is
    // checked against it and not against a scheme.
    const QColor styleBase = body->palette().color(QPalette::Base);

    choice->setCurrentIndex(1);
    // QComboBox sends activated() only for a user's choice, never for setCurrentIndex(), so the
    // test sends it itself.
    emit choice->activated(1);
    QCOMPARE(m_settings->appearance(), 1);
    QCOMPARE(m_file.entries.value(Settings::appearanceKey).toInt(), 1);
    QCOMPARE(body->palette().color(QPalette::Window).rgb(), m_dark.background);
    QCOMPARE(body->palette().color(QPalette::WindowText).rgb(), m_dark.onBackground);
    QCOMPARE(body->palette().color(QPalette::Base).rgb(), m_dark.surfaceVariant);
    QCOMPARE(body->palette().color(QPalette::Text).rgb(), m_dark.onSurface);
    QCOMPARE(pixelAt(*page, {page->width() - 3, 3}), m_dark.background); // the top bar

    // Set past the combo box, which must return to index 0 by itself.
    m_settings->setAppearance(Appearance::light);
    QCOMPARE(choice->currentIndex(), 0);
    QCOMPARE(body->palette().color(QPalette::Base), styleBase);
    QCOMPARE(pixelAt(*page, {page->width() - 3, 3}), FaceColours::light().face);
}

// The dialog is opened first and stays open through the change, so its existing widgets must be
// recoloured, not built anew.
void TestAppearance::openDialogFollows()
{
    open();
    QTest::mouseClick(m_home->findChild<IconButton*>(QStringLiteral("resetButton")), Qt::LeftButton);
    DialogOverlay* dialog = m_nav->currentDialog();
    QVERIFY(dialog);
    auto* title = dialog->findChild<QLabel*>(QStringLiteral("dialogTitle"));
    const QRgb lightTitle = title->palette().color(QPalette::WindowText).rgb();
    QCOMPARE(lightTitle, ColorScheme::lightFromSeed(MyApp::seedColour).onSurface);
    const QPoint inCard(dialog->card()->width() / 2, 10);
    // qGray() runs from 0 to 255. Above 200 counts as a light card and below 60 as a dark one,
    // which leaves the exact tint open.
    QVERIFY(qGray(pixelAt(*dialog->card(), inCard)) > 200);

    const QList<QPushButton*> buttons = dialog->findChildren<QPushButton*>();
    // With no buttons found, the loop at the end would pass without checking one.
    QVERIFY(!buttons.isEmpty());

    m_settings->setAppearance(Appearance::dark);
    QCOMPARE(title->palette().color(QPalette::WindowText).rgb(), m_dark.onSurface);
    QVERIFY(qGray(pixelAt(*dialog->card(), inCard)) < 60);
    // Its buttons too, in the dark scheme's primary colour.
    for (const QPushButton* button : buttons)
        QVERIFY2(button->styleSheet().contains(QColor(m_dark.primary).name()), qPrintable(button->text()));
}

// The charts hold the navigator's scheme, changed in place: redrawn, as are the texts and buttons.
void TestAppearance::statisticsFollow()
{
    open();
    m_nav->pushNamed(QStringLiteral("/stats_page"));
    auto* page = qobject_cast<StatsPage*>(m_nav->currentScreen());
    QVERIFY(page);
    auto* caption = page->findChild<QLabel*>(QStringLiteral("heatmapCaption"));
    auto* exportButton = page->findChild<QWidget*>(QStringLiteral("exportButton"));
    QVERIFY(caption && exportButton);
    const QImage lightMap = page->heatmap()->grab().toImage();

    m_settings->setAppearance(Appearance::dark);
    QCOMPARE(caption->palette().color(QPalette::WindowText).rgb(), m_dark.onSurfaceVariant);
    QVERIFY(exportButton->styleSheet().contains(QColor(m_dark.secondaryContainer).name()));
    const QImage darkMap = page->heatmap()->grab().toImage();
    QVERIFY(darkMap != lightMap);
    // The empty days' cells, in the dark scheme's own colour.
    QVERIFY(darkMap.pixel(darkMap.width() / 2, darkMap.height() / 2) !=
            lightMap.pixel(lightMap.width() / 2, lightMap.height() / 2));
    m_settings->setAppearance(Appearance::light);
    // Every pixel must match the first image, so no cell may keep a dark colour.
    QCOMPARE(page->heatmap()->grab().toImage(), lightMap);
}

void TestAppearance::followsTheDesktop()
{
    open();
    m_settings->setAppearance(Appearance::dark);
    // Asked only once 跟随系统 is chosen.
    QCOMPARE(m_desktop.watches, 0);
    // No answer has come yet, so the dark scheme gives way to light, as in the unanswered row
    // above.
    m_settings->setAppearance(Appearance::followDesktop);
    QCOMPARE(m_desktop.watches, 1);
    QVERIFY(!m_current->isDark());

    m_desktop.say(true);
    QVERIFY(m_current->isDark());
    QCOMPARE(pixelAt(*m_home, {5, 300}), FaceColours::of(m_dark).face);
    m_desktop.say(false);
    QVERIFY(!m_current->isDark());
    QCOMPARE(pixelAt(*m_home, {5, 300}), FaceColours::light().face);

    // A choice of its own overrides the desktop; back to following, its last answer holds, unasked again.
    m_desktop.say(true);
    m_settings->setAppearance(Appearance::light);
    QVERIFY(!m_current->isDark());
    // Neither answer may show while light is chosen. The last is true, so returning to 跟随系统 must
    // turn the window dark, which tells a remembered answer from the light default.
    m_desktop.say(false);
    m_desktop.say(true);
    QVERIFY(!m_current->isDark());
    m_settings->setAppearance(Appearance::followDesktop);
    QVERIFY(m_current->isDark());
    QCOMPARE(m_desktop.watches, 1);
}

QTEST_MAIN(TestAppearance)
#include "tst_appearance.moc"
