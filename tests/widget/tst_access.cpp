// The keyboard and what a screen reader is told, against the real screens:
// focus that stays in a modal dialog, keys that press the focused control,
// a held key that presses once, visible focus rings, and announcements.
#include "aboutpage.h"
#include "accessibility.h"
#include "announcer.h"
#include "dialogoverlay.h"
#include "fakes.h"
#include "focusring.h"
#include "homefixture.h"
#include "iconbutton.h"
#include "myapp.h"
#include "myhomepage.h"
#include "navigator.h"
#include "noticeoverlay.h"
#include "preferencefile.h"
#include "preferencemeritstore.h"
#include "preferencestore.h"
#include "settings.h"
#include "settingspage.h"
#include "statspage.h"
#include "woodblockview.h"

#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>

using namespace klb;
using namespace klb::test;

namespace {

// One key event with its time stamp in milliseconds and its repeat flag written out, so that a row
// can replay exactly what a window system sends for a held key.
struct Key {
    QEvent::Type type;
    int key;
    bool autoRepeat;
    quint64 time;
};

} // namespace

// Lets QList<Key> be a data column. It specialises a template of the global namespace, so it has
// to stand outside the unnamed one.
Q_DECLARE_METATYPE(Key)

namespace {

// The name "(none)" tells a lost focus from a focused widget without an object name, which gives
// an empty text.
QString focusName()
{
    QWidget* focus = QApplication::focusWidget();
    return focus ? focus->objectName() : QStringLiteral("(none)");
}

// How wide the ring is where a line through the middle crosses it, in pixels summed over both
// crossings (a half-covered pixel counts half), and how clearly it stands apart from what is under it.
struct Crossing {
    // A ring two pixels wide that is crossed on both sides gives 4.
    double width = 0;
    // The largest change of a single pixel, as the sum of its red, green and blue differences: 0
    // for no change, 765 from black to white.
    int contrast = 0;
    // The WCAG contrast ratio of the ring, at each crossing's strongest pixel, against the same pixel without
    // focus and against what borders it on either side: the least of them.
    double ratio = 0;
};

// The relative luminance of WCAG, from 0 for black to 1 for white. The channels are made linear
// first, because sRGB values are not proportional to light; alpha is ignored.
double luminance(QRgb c)
{
    const auto linear = [](int v) {
        const double s = v / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(qRed(c)) + 0.7152 * linear(qGreen(c)) + 0.0722 * linear(qBlue(c));
}

// From 1 for equal colours to 21 for black on white (1.05 / 0.05). The order of the arguments
// makes no difference.
double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Measures the ring from two pictures of the same area, a with the focus and b without. It looks
// at one line only: the middle row, which crosses the ring's left and right sides, or the middle
// column, which crosses top and bottom. Both pictures must have the same size and must not be
// empty.
Crossing across(const QImage& a, const QImage& b, bool row)
{
    std::vector<int> diffs;
    const int length = row ? a.width() : a.height();
    const auto at = [&](int i) { return row ? QPoint(i, a.height() / 2) : QPoint(a.width() / 2, i); };
    for (int i = 0; i < length; ++i) {
        const QRgb p = a.pixel(at(i)), q = b.pixel(at(i));
        // Everything that looks the same with and without focus gives 0, so what remains along the
        // line is the ring.
        diffs.push_back(qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q)) + qAbs(qBlue(p) - qBlue(q)));
    }
    Crossing c;
    c.contrast = *std::max_element(diffs.begin(), diffs.end());
    // No pixel changed, so there is no ring. All fields stay 0, which fails the caller's limits,
    // and the division below never sees a zero.
    if (c.contrast == 0)
        return c;
    // Weighs each pixel by its share of the strongest one: differences of 400, 400 and 200 give 1
    // + 1 + 0.5 = 2.5 pixels.
    for (const int d : diffs)
        c.width += double(d) / c.contrast;
    // Starts at the largest double, so the first ratio measured replaces it.
    c.ratio = std::numeric_limits<double>::max();
    // Each crossing: the run of ring pixels from one end, and from the other.
    for (const int direction : {1, -1}) {
        // Direction 1 finds the first crossing from the near end, and direction -1 finds the other
        // one from the far end.
        int i = direction > 0 ? 0 : length - 1;
        // Skips pixels that changed by less than half of the strongest. It needs no bounds check,
        // because the strongest pixel itself always ends it.
        while (diffs[std::size_t(i)] * 2 < c.contrast)
            i += direction;
        const int start = i;
        int strongest = i;
        // The run may reach the edge of the picture, so this loop does check the bounds.
        while (i >= 0 && i < length && diffs[std::size_t(i)] * 2 >= c.contrast) {
            if (diffs[std::size_t(i)] > diffs[std::size_t(strongest)])
                strongest = i;
            // Leaves i one step past the run. With ring pixels at 4 and 5, start is 4 and i ends
            // at 6, so the neighbours compared below are 4 - 2 = 2 and 6 + 1 = 7. The pixel next
            // to the run is skipped on both sides, since a partly covered edge would blur the
            // comparison.
            i += direction;
        }
        // The ring's colour is taken where it is strongest, not from a half-covered edge pixel.
        const QRgb ring = a.pixel(at(strongest));
        c.ratio = std::min(c.ratio, contrast(ring, b.pixel(at(strongest))));
        // The pixels a step beyond either edge of the run, where they lie in the picture.
        for (const int beside : {start - 2 * direction, i + direction})
            if (beside >= 0 && beside < length)
                c.ratio = std::min(c.ratio, contrast(ring, a.pixel(at(beside))));
    }
    return c;
}

} // namespace

// Runs the knock, about, settings and statistics screens in one Navigator, over a preference file
// of its own for each row. Most tests reach a control through type(), which sends keys to whatever
// has the focus, and then look at the page, the dialog or the accessible interface.
class TestAccess final : public QObject {
    Q_OBJECT

private slots:
    // Once for the whole run, before init() creates the first screen.
    void initTestCase() { Accessibility::install(); }
    void init();
    void cleanup();

    void keySequences_data();
    void keySequences();
    void heldKey_data();
    void heldKey();
    void focusRings_data();
    void focusRings();
    void meritAnnouncedAtMostOnceASecond();
    void autoKnockSaysItIsOn();
    void aboutScreenSaysWhatEachEntryIs_data();
    void aboutScreenSaysWhatEachEntryIs();

private:
    void open();
    void type(const QString& keys);
    QWidget* find(const QString& name) const;

    // Optional, so that emplace() in init() can replace it: the old directory is removed and each
    // row starts with an empty one.
    std::optional<QTemporaryDir> m_dir;
    std::shared_ptr<SoundLog> m_sounds;
    std::unique_ptr<TimerBoard> m_timers;
    FakeRecord m_record;
    PreferenceSlot m_preferences;
    // Refers to m_preferences, so it has to be declared after it.
    PreferenceMeritStore m_merit{m_preferences};
    FixedMetadata m_metadata{QStringLiteral("1.0.3")};
    NoUrls m_urls;
    HeldUserFiles m_files;
    MemorySettingsStore m_settingsFile;
    std::unique_ptr<Settings> m_settings;
    // Declared after the stores, settings and fakes its screens are given, so it is destroyed
    // before them.
    std::unique_ptr<Navigator> m_nav;
    // Belongs to the navigator; cleared in cleanup() because it would dangle once the window is
    // gone.
    MyHomePage* m_page = nullptr;
};

void TestAccess::init()
{
    m_dir.emplace();
    const QString path = m_dir->filePath(QStringLiteral("preferences.json"));
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    // Puts a merit of 5 on disk, the number the expected credits count from: one knock gives 6, a
    // reset 0.
    f.write(R"({"koulingban.credit":5})");
    f.close();
    // Only after the file is written and closed, so the backend finds the whole content.
    m_preferences.reopen(PreferenceFile::backend(path));
    m_sounds = std::make_shared<SoundLog>();
    m_timers = std::make_unique<TimerBoard>();
    open();
}

void TestAccess::cleanup()
{
    // The window goes first, because its settings page refers to m_settings and its knock screen
    // to the store over m_preferences.
    m_nav.reset();
    m_settings.reset();
    m_page = nullptr;
    m_preferences.reopen();
}

void TestAccess::open()
{
    m_nav = knockScreenNavigator(m_merit, m_record, m_timers->factory(), m_sounds);
    m_nav->addRoute(QStringLiteral("/about_page"), [this](Navigator& nav) -> QWidget* {
        // The lookup answers with the installed version, so no upgrade prompt opens over the about
        // screen and takes the focus away.
        return new AboutPage(nav, m_metadata, m_urls, [] { return QtFuture::makeReadyFuture(QStringLiteral("1.0.3")); },
                             {QUrl(QStringLiteral("https://p.example")), QUrl(QStringLiteral("https://q.example")),
                              QUrl(QStringLiteral("https://r.example")), QUrl(QStringLiteral("https://s.example"))});
    });
    // The store is a member and outlives a row, so it is emptied before Settings is built on it; a
    // round size set by "#7" would otherwise carry over to the next row.
    m_settingsFile.entries.clear();
    m_settings = std::make_unique<Settings>(m_settingsFile);
    m_nav->addRoute(QStringLiteral("/settings_page"),
                    [this](Navigator& nav) -> QWidget* { return new SettingsPage(nav, *m_settings); });
    m_nav->addRoute(QStringLiteral("/stats_page"), [this](Navigator& nav) -> QWidget* {
        return new StatsPage(
            nav, m_record, [] { return qint64(5); }, m_files);
    });
    m_page = openKnockScreen(*m_nav, true);
    QVERIFY2(m_page, "the knock screen did not open");
    // The stored merit arrives through the event loop. Keys sent before it has arrived would act
    // on a count that is not yet 5.
    QTRY_COMPARE(m_page->credit(), 5);
}

// Keys go where the window system sends them: to the focused widget.
void TestAccess::type(const QString& keys)
{
    // Tokens are separated by spaces and handled one at a time: "tab return" sends Tab to the
    // woodblock and then Return to the reset button, which has the focus by then. An unknown word
    // fails the test instead of being skipped.
    for (const QString& token : keys.split(u' ', Qt::SkipEmptyParts)) {
        // Asked again for each token, because the one before may have moved the focus, opened a
        // dialog or changed the screen.
        QWidget* to = QApplication::focusWidget();
        QVERIFY2(to, qPrintable(QStringLiteral("nothing has the focus before %1").arg(token)));
        if (token == u"tab")
            QTest::keyClick(to, Qt::Key_Tab);
        else if (token == u"btab")
            QTest::keyClick(to, Qt::Key_Backtab, Qt::ShiftModifier);
        else if (token == u"space")
            QTest::keyClick(to, Qt::Key_Space);
        else if (token == u"return")
            QTest::keyClick(to, Qt::Key_Return);
        else if (token == u"esc")
            QTest::keyClick(to, Qt::Key_Escape);
        else if (token.startsWith(u'/'))
            m_nav->pushNamed(token); // a screen the menu opens
        else if (token.startsWith(u'#'))
            m_settings->setRoundSize(token.mid(1).toInt()); // 自定义 shows its field
        else if (token == u"+anywhere")
            m_settings->setKnockAnywhere(true); // its field takes the focus then
        else
            QFAIL(qPrintable(QStringLiteral("unknown key %1").arg(token)));
        // Lets the event loop finish a focus change or a new screen before the next token looks
        // for the focused widget.
        QTest::qWait(10);
    }
}

// Searches the whole window, including a dialog or a screen on top. The result is null when
// nothing has that name, so callers check it before use.
QWidget* TestAccess::find(const QString& name) const
{
    return m_nav->findChild<QWidget*>(name);
}

void TestAccess::keySequences_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<qint64>("credit");
    QTest::addColumn<bool>("dialogOpen");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<QString>("after"); // "", "sound off", "auto-knock on", "about"

    QTest::newRow("the screen starts on the woodblock") << "" << qint64(5) << false << "woodblock"
                                                        << "";
    QTest::newRow("space on the woodblock knocks") << "space" << qint64(6) << false << "woodblock"
                                                   << "";
    QTest::newRow("return on the woodblock knocks") << "return" << qint64(6) << false << "woodblock"
                                                    << "";
    // Fixes the tab order of the home screen, on which the rows below rely: woodblock, reset,
    // auto-knock, sound, about.
    QTest::newRow("tab walks the button row") << "tab tab tab tab" << qint64(5) << false << "aboutButton"
                                              << "";
    // The dialog starts on 取消, so a second Return keeps the merit; it takes one more Tab to reach
    // 确定.
    QTest::newRow("return on reset opens the dialog on 取消") << "tab return" << qint64(5) << true << "取消"
                                                              << "";
    QTest::newRow("space on reset opens the dialog") << "tab space" << qint64(5) << true << "取消"
                                                     << "";
    // The dialog has two stops, 取消 and 确定, and the focus goes round between them. An odd number of
    // Tabs ends on 确定 and an even number on 取消; a focus that slipped out to the screen behind
    // would show another name.
    QTest::newRow("tab x3 stays in the dialog") << "tab return tab tab tab" << qint64(5) << true << "确定"
                                                << "";
    QTest::newRow("tab x6 stays in the dialog") << "tab return tab tab tab tab tab tab" << qint64(5) << true << "取消"
                                                << "";
    // Going backwards from 取消 wraps as well, so three steps end on 确定.
    QTest::newRow("shift+tab x3 stays in the dialog") << "tab return btab btab btab" << qint64(5) << true << "确定"
                                                      << "";
    // Closing the dialog returns the focus to the button that opened it, not to the screen's first
    // control.
    QTest::newRow("escape after tab closes, focus back on reset")
        << "tab return tab esc" << qint64(5) << false << "resetButton"
        << "";
    QTest::newRow("escape after tab x3 closes") << "tab return tab tab tab esc" << qint64(5) << false << "resetButton"
                                                << "";
    QTest::newRow("return on 确定 resets") << "tab return tab return" << qint64(0) << false << "resetButton"
                                           << "";
    QTest::newRow("space on 确定 resets") << "tab return tab space" << qint64(0) << false << "resetButton"
                                          << "";
    QTest::newRow("return on 取消 keeps the merit") << "tab return return" << qint64(5) << false << "resetButton"
                                                    << "";
    // Checks by its effect that two Tabs came round: Return on 确定 would have set the merit to 0.
    QTest::newRow("return after tab x2 is on 取消 again")
        << "tab return tab tab return" << qint64(5) << false << "resetButton"
        << "";
    // The woodblock knocks on Return too, so a merit still at 5 shows that the button kept the key
    // to itself.
    QTest::newRow("return on auto-knock switches it, no knock")
        << "tab tab return" << qint64(5) << false << "autoKnockButton"
        << "auto-knock on";
    QTest::newRow("space on sound switches it, no knock") << "tab tab tab space" << qint64(5) << false << "soundButton"
                                                          << "sound off";
    QTest::newRow("return on about opens the about screen on its back arrow")
        << "tab tab tab tab return" << qint64(5) << false << "backButton"
        << "about";
    // Coming home puts the focus on the woodblock, not on the about button that was pressed to
    // leave.
    QTest::newRow("return on the back arrow comes home")
        << "tab tab tab tab return return" << qint64(5) << false << "woodblock"
        << "";
    // The Tab moves on from the back arrow first, so Escape is shown to work from another control
    // than that one.
    QTest::newRow("escape leaves the about screen")
        << "tab tab tab tab return tab esc" << qint64(5) << false << "woodblock"
        << "";
}

void TestAccess::keySequences()
{
    QFETCH(QString, keys);
    QFETCH(QString, after);
    type(keys);
    QTest::qWait(20);
    QTEST(m_page->credit(), "credit");
    QTEST(m_nav->currentDialog() != nullptr, "dialogOpen");
    QTEST(focusName(), "focus");
    if (DialogOverlay* dialog = m_nav->currentDialog())
        QVERIFY(dialog->isAncestorOf(QApplication::focusWidget()));
    // Checked in each row, so a key that flips a switch by accident fails even where the row is
    // about something else.
    QCOMPARE(m_page->soundOn(), after != u"sound off");
    QCOMPARE(m_page->autoKnockOn(), after == u"auto-knock on");
    // The switches say their state to assistive technology.
    QCOMPARE(static_cast<IconButton*>(find(QStringLiteral("soundButton")))->isChecked(), m_page->soundOn());
    QCOMPARE(static_cast<IconButton*>(find(QStringLiteral("autoKnockButton")))->isChecked(), m_page->autoKnockOn());
    // The about screen lies on top of the home screen, which makes two; a dialog does not count as
    // a screen.
    QCOMPARE(m_nav->screenCount(), after == u"about" ? 2 : 1);
}

// Each row lists raw events and how many presses they must amount to. The times are in
// milliseconds, and the stamps matter: a release and a press at the same time come from a held
// key, not from a finger.
void TestAccess::heldKey_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QList<Key>>("events");
    QTest::addColumn<int>("presses");
    constexpr auto down = QEvent::KeyPress;
    constexpr auto up = QEvent::KeyRelease;
    const int space = Qt::Key_Space;
    const int enter = Qt::Key_Return;

    // The X server either repeats the press alone (detectable auto-repeat) or sends
    // release and press pairs at one time stamp, which Qt flags only when it sees both.
    QTest::newRow("repeated presses") << "woodblock"
                                      << QList<Key>{{down, space, false, 100},
                                                    {down, space, false, 600},
                                                    {down, space, false, 633},
                                                    {up, space, false, 700}}
                                      << 1;
    // The same hold with the repeat flag set on the second press; it must count once with the flag
    // or without it.
    QTest::newRow("repeated presses flagged")
        << "woodblock" << QList<Key>{{down, space, false, 100}, {down, space, true, 600}, {up, space, false, 700}} << 1;
    // Here the releases are flagged as well, so a flagged release must not be taken for the key
    // coming up.
    QTest::newRow("flagged pairs") << "woodblock" << QList<Key>{{down, enter, false, 100}, {up, enter, true, 600},
                                                                {down, enter, true, 600},  {up, enter, true, 633},
                                                                {down, enter, true, 633},  {up, enter, false, 700}}
                                   << 1;
    // No flags, so the time stamps are the only clue: the release at 600 is followed by a press at
    // 600, and again at 633. Only the release at 700 has no press beside it and ends the hold.
    QTest::newRow("unflagged pairs") << "woodblock" << QList<Key>{{down, space, false, 100}, {up, space, false, 600},
                                                                  {down, space, false, 600}, {up, space, false, 633},
                                                                  {down, space, false, 633}, {up, space, false, 700}}
                                     << 1;
    // The opposite case: 220 ms lie between the release at 180 and the press at 400, so the second
    // press is a new one.
    QTest::newRow("two taps are two") << "woodblock"
                                      << QList<Key>{{down, space, false, 100},
                                                    {up, space, false, 180},
                                                    {down, space, false, 400},
                                                    {up, space, false, 470}}
                                      << 2;
    // Return goes down while Space is still held. A hold belongs to one key, so a press of another
    // key is not a repeat.
    QTest::newRow("space and return together are two") << "woodblock"
                                                       << QList<Key>{{down, space, false, 100},
                                                                     {down, enter, false, 120},
                                                                     {up, space, false, 180},
                                                                     {up, enter, false, 190}}
                                                       << 2;
    // Two presses reach the switch. If both counted, it would flip twice and end where it began,
    // so the sound being off shows that exactly one did.
    QTest::newRow("held on a switch flips it once") << "soundButton"
                                                    << QList<Key>{{down, space, false, 100},
                                                                  {up, space, false, 600},
                                                                  {down, space, false, 600},
                                                                  {up, space, false, 700}}
                                                    << 1;
}

void TestAccess::heldKey()
{
    QFETCH(QString, target);
    QFETCH(QList<Key>, events);
    QWidget* widget = find(target);
    QVERIFY(widget);
    widget->setFocus(Qt::TabFocusReason);
    for (const Key& k : std::as_const(events)) {
        // Built by hand, because the row decides the repeat flag and the time stamp. Space carries
        // its character as text, as a real key event does.
        QKeyEvent event(k.type, k.key, Qt::NoModifier, k.key == Qt::Key_Space ? QStringLiteral(" ") : QString(),
                        k.autoRepeat);
        event.setTimestamp(k.time);
        // Delivered directly and handled before the call returns, so the events arrive in the
        // row's order.
        QApplication::sendEvent(QApplication::focusWidget(), &event);
    }
    QTest::qWait(20);
    QFETCH(int, presses);
    if (target == u"woodblock") {
        QCOMPARE(m_page->credit(), 5 + presses);
    } else {
        // The sound starts on, so an odd number of presses leaves it off.
        QCOMPARE(m_page->soundOn(), presses % 2 == 0);
        // The keys went to the switch, and none of them may have knocked.
        QCOMPARE(m_page->credit(), 5);
    }
}

// The focus has to arrive by keyboard. The woodblock has it from the start, so its row goes away
// with Tab and comes back with Shift+Tab.
void TestAccess::focusRings_data()
{
    QTest::addColumn<QString>("reach"); // keys from the start that put the focus on it by keyboard
    QTest::addColumn<QString>("control");
    QTest::newRow("woodblock") << "tab btab"
                               << "woodblock";
    QTest::newRow("home button") << "tab"
                                 << "resetButton";
    QTest::newRow("switch") << "tab tab tab"
                            << "soundButton";
    QTest::newRow("dialog text button") << "tab return tab"
                                        << "确定";
    // Return opens the screen with the focus already on the arrow, so the ring must show without a
    // further Tab.
    QTest::newRow("about back arrow") << "tab tab tab tab return"
                                      << "backButton";
    QTest::newRow("about fish") << "tab tab tab tab return tab"
                                << "fishButton";
    QTest::newRow("about link entry") << "tab tab tab tab return tab tab"
                                      << "privacyEntry";
    // 设置's controls in the style's own drawing, each ringed on the page's background.
    QTest::newRow("settings slider") << "tab /settings_page tab"
                                     << "knockVolume";
    QTest::newRow("settings check box") << "tab /settings_page tab tab tab"
                                        << "roundBell";
    QTest::newRow("settings combo box") << "tab /settings_page tab tab tab tab"
                                        << "roundSize";
    // "#7" makes the round size a custom one before the page opens, which adds a field after the
    // combo box. Five Tabs then stop on that field; without it, as in the next row, they reach
    // dailyGoal.
    QTest::newRow("settings custom rounds") << "#7 tab /settings_page tab tab tab tab tab"
                                            << "customRoundSize";
    QTest::newRow("settings spin box") << "tab /settings_page tab tab tab tab tab"
                                       << "dailyGoal";
    QTest::newRow("settings appearance") << "tab /settings_page tab tab tab tab tab tab"
                                         << "appearance";
    QTest::newRow("settings language") << "tab /settings_page tab tab tab tab tab tab tab tab tab"
                                       << "language";
    // Switches knock-anywhere on first, so that its shortcut field can take the focus at the end
    // of the walk.
    QTest::newRow("settings line edit")
        << "+anywhere tab /settings_page tab tab tab tab tab tab tab tab tab tab tab tab tab"
        << "knockAnywhereShortcut";
    // 功德记录's buttons and pictures.
    QTest::newRow("statistics picture") << "tab /stats_page tab tab"
                                        << "heatmap";
    // Goes backwards from the page's start, which wraps to its end, where the button is only a few
    // steps away.
    QTest::newRow("statistics button") << "tab /stats_page btab btab btab"
                                       << "exportButton";
}

void TestAccess::focusRings()
{
    QFETCH(QString, reach);
    QFETCH(QString, control);
    type(reach);
    QWidget* widget = find(control);
    QVERIFY(widget);
    // Makes sure the keys led to the intended control; the pictures below would otherwise measure
    // the ring of another one.
    QCOMPARE(focusName(), control);
    QVERIFY(FocusRing::shown(*widget));
    // With a few pixels around it, what the ring must stand apart from.
    const QRect area =
        QRect(widget->mapTo(m_nav.get(), QPoint()), widget->size()).adjusted(-4, -4, 4, 4) & m_nav->rect();
    // Taken from the window and not from the widget, so that the surroundings, and any part of the
    // ring outside the widget, are in the picture.
    const QImage focused = m_nav->grab(area).toImage();
    // Takes away the focus without giving it to another control, so no second ring appears and the
    // two pictures differ by this ring alone.
    widget->clearFocus();
    QTest::qWait(10);
    const QImage plain = m_nav->grab(area).toImage();
    // Two pixels wide where a line through the middle crosses it, on both sides, each clearly apart from
    // what is under it, and at least 3 : 1 against it and against what borders it (WCAG 2.2's focus
    // appearance).
    for (const bool row : {true, false}) {
        const Crossing c = across(focused, plain, row);
        // Two pixels on each side make 4, and 3.8 leaves a little room for smoothed edges. The
        // contrast limit of 200 is out of 765. The message gives all three numbers, so a failure
        // shows which limit was missed.
        QVERIFY2(c.width >= 3.8 && c.contrast >= 200 && c.ratio >= 3,
                 qPrintable(QStringLiteral("across the %1: %2 px of ring, contrast %3, ratio %4")
                                .arg(row ? QStringLiteral("row") : QStringLiteral("column"))
                                .arg(c.width)
                                .arg(c.contrast)
                                .arg(c.ratio)));
    }
}

void TestAccess::meritAnnouncedAtMostOnceASecond()
{
    auto* announcer = m_page->findChild<Announcer*>();
    QVERIFY(announcer);
    QCOMPARE(announcer->text(), QString()); // the stored count arriving is no news
    QStringList said;
    // Notes the text only when it differs from the last one noted, so looking often does not count
    // one announcement twice.
    const auto listen = [&] {
        if (said.isEmpty() || said.last() != announcer->text())
            said << announcer->text();
    };
    QElapsedTimer clock;
    clock.start();
    // Twenty additions take the merit from 5 to 25. With at least 25 ms after each, they last half
    // a second or more.
    for (int i = 0; i < 20; ++i) {
        m_page->add();
        QTest::qWait(25);
        listen();
    }
    // Taken before the wait for the last announcement, so that the wait does not raise the number
    // allowed below.
    const qint64 clicking = clock.elapsed();
    // The comma runs listen() on each retry and then compares, so the list keeps growing while
    // waiting. The extra parentheses keep the macro from reading two arguments.
    QTRY_VERIFY((listen(), said.last() == QStringLiteral("当前功德: 25")));
    // The first change at once, then at most one a second, and the last one always.
    QCOMPARE(said.first(), QStringLiteral("当前功德: 6"));
    // The 2 stands for the first announcement and the final one; each full interval of clicking
    // allows one more. With an interval of 1000 ms and 600 ms of clicking, that is 2 + 0 = 2.
    QVERIFY2(said.size() <= 2 + clicking / Announcer::intervalMs,
             qPrintable(QStringLiteral("%1 in %2 ms").arg(said.join(u',')).arg(clicking)));
}

void TestAccess::autoKnockSaysItIsOn()
{
    auto* loop = static_cast<IconButton*>(find(QStringLiteral("autoKnockButton")));
    // Draws the button alone, so a notice lying over the window never gets into the comparison.
    const QImage off = loop->grab().toImage();
    QCOMPARE(loop->toolTip(), QStringLiteral("开启自动叩灵板"));
    m_page->toggleAutoKnock();
    // The notice hides itself after displayMs; the two seconds on top are slack for a slow
    // machine.
    QTRY_VERIFY_WITH_TIMEOUT(!m_nav->notice()->isVisible(), NoticeOverlay::displayMs + 2000);
    // After its notice has gone, the button looks as before; its state is read out, and its
    // tooltip says what a press will do.
    QCOMPARE(loop->grab().toImage(), off);
    QVERIFY(loop->isChecked());
    // The tooltip names what the next press does, so it reads "turn off" while auto-knock is on.
    QCOMPARE(loop->toolTip(), QStringLiteral("关闭自动叩灵板"));
    m_page->toggleAutoKnock();
    QCOMPARE(loop->grab().toImage(), off);
    QCOMPARE(loop->toolTip(), QStringLiteral("开启自动叩灵板"));
}

// The same interfaces the AT-SPI bridge reads; the about screen is checked here because opening it
// in the real binary would look for updates on the network.
void TestAccess::aboutScreenSaysWhatEachEntryIs_data()
{
    QTest::addColumn<QString>("control");
    // Entries that open a site are links, and those that act within the program or lead to the
    // icon's source are buttons. A screen reader announces the two differently.
    QTest::addColumn<QAccessible::Role>("role");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("focusable");
    QTest::newRow("back arrow") << "backButton" << QAccessible::Button << "返回" << true;
    QTest::newRow("fish") << "fishButton" << QAccessible::Button << "图标来源" << true;
    QTest::newRow("privacy policy") << "privacyEntry" << QAccessible::Link << "隐私政策" << true;
    QTest::newRow("product website") << "productEntry" << QAccessible::Link << "产品官网" << true;
    QTest::newRow("author's website") << "authorEntry" << QAccessible::Link << "作者官网" << true;
    // The version is only text: it cannot take the focus, and no press action is asked of it.
    QTest::newRow("version") << "versionEntry" << QAccessible::StaticText << "1.0.3" << false;
    // The page has no name of its own, so the empty text is what is expected.
    QTest::newRow("about screen itself") << "aboutPage" << QAccessible::Client << "" << false;
}

void TestAccess::aboutScreenSaysWhatEachEntryIs()
{
    QFETCH(QString, control);
    type(QStringLiteral("tab tab tab tab return"));
    QWidget* widget = find(control);
    QVERIFY(widget);
    // The version is filled in after the page opens. Without this wait, the version row could read
    // an empty name.
    QTRY_COMPARE(find(QStringLiteral("versionEntry"))->property("text").toString(), QStringLiteral("1.0.3"));
    // QAccessible keeps and frees the interface, so the test must not delete it.
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget);
    QVERIFY(face);
    QTEST(face->role(), "role");
    QTEST(face->text(QAccessible::Name), "name");
    // The state is a set of bit fields; the cast makes it a bool, the type of the column it is
    // compared with.
    QTEST(bool(face->state().focusable), "focusable");
    QFETCH(QAccessible::Role, role);
    if (role != QAccessible::Client && role != QAccessible::StaticText) {
        // Focus alone is not enough: assistive technology presses a control through this action,
        // without any key or mouse event.
        QVERIFY(face->actionInterface());
        QVERIFY(face->actionInterface()->actionNames().contains(QAccessibleActionInterface::pressAction()));
    }
}

// Supplies the main function with a QApplication; the moc output for TestAccess, declared in this
// source file, is included after it.
QTEST_MAIN(TestAccess)
#include "tst_access.moc"
