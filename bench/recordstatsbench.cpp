// recordbench stats FILE RUNS: a click on the merit line of the knock screen, over a loaded record,
// to the first frame of the statistics screen flushed to the window; each run goes back first.
#include "benchclock.h"
#include "colorscheme.h"
#include "eventlooptimer.h"
#include "knocksession.h"
#include "myhomepage.h"
#include "navigator.h"
#include "pooleduserfiles.h"
#include "practicebook.h"
#include "preferencemeritstore.h"
#include "preferenceslot.h"
#include "soundplayer.h"
#include "sqliterecord.h"
#include "statspage.h"
#include "systemclock.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace klb;

namespace {

// Gives the home page a player that does nothing, so no audio work enters the measured time.
class SilentPlayer final : public SoundPlayer {
public:
    void setSource(const QString&) override {}
    void setLooping(bool) override {}
    void play() override {}
    void stop() override {}
    void setVolume(int) override {}
};

// Stamps the end of every paint of the window once the statistics screen is up.
class PaintClock final : public QApplication {
public:
    using QApplication::QApplication;
    // The event is delivered first, so the stamp is taken when the repaint it asked for is over.
    // The window's update requests also come for the knock screen; looking for a StatsPage below
    // the page leaves those out. Clearing the flag keeps the first matching frame's time from
    // being overwritten by later ones.
    bool notify(QObject* receiver, QEvent* event) override
    {
        const bool result = QApplication::notify(receiver, event);
        if (waiting && event->type() == QEvent::UpdateRequest && receiver == window && page &&
            page->findChild<StatsPage*>()) {
            paintedAt = monotonicNs();
            waiting = false;
        }
        return result;
    }
    QObject* window = nullptr;
    QWidget* page = nullptr;
    // Set by the bench before each click and cleared by notify(), which ends the bench's wait.
    bool waiting = false;
    std::int64_t paintedAt = 0;
};

} // namespace

int statsBench(int argc, char* argv[])
{
    PaintClock app(argc, argv);
    const SystemClock clock;
    SqliteRecord record(QString::fromLocal8Bit(argv[2]), clock);
    record.start();
    // The click is to be timed over a record already in memory, so its reading is waited out here,
    // with events delivered meanwhile.
    while (!record.isLoaded())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    PreferenceSlot preferences;
    PreferenceMeritStore meritStore(preferences);
    KnockSession session(meritStore, record, EventLoopTimer::factory());
    Navigator nav([] { return ColorScheme::lightFromSeed(0xFF842029); });
    nav.addRoute(QStringLiteral("/"), [&record, &meritStore, &session](Navigator& n) -> QWidget* {
        return new MyHomePage(
            QStringLiteral("叩灵板"), n, session, *new PracticeBook(&n), meritStore,
            [] { return std::make_unique<SilentPlayer>(); }, record);
    });
    PooledUserFiles files;
    nav.addRoute(QStringLiteral("/stats_page"), [&record, &files](Navigator& n) -> QWidget* {
        return new StatsPage(
            n, record, [] { return qint64(0); }, files);
    });
    nav.pushNamed(QStringLiteral("/"));
    nav.resize(400, 700);
    nav.show();
    // Until the window is exposed nothing is painted on it, and the first run would include its
    // showing.
    while (!nav.windowHandle() || !nav.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    app.window = &nav; // widgets get their update requests, not their windows
    app.page = &nav;
    // Fetched once and clicked in every run, so the home page has to outlive each push and pop of
    // the statistics screen.
    QLabel* merit = qobject_cast<MyHomePage*>(nav.currentScreen())->meritLabel();
    std::vector<double> ms;
    for (int i = 0; i < std::atoi(argv[3]); ++i) {
        const QPointF at(merit->width() / 2.0, merit->height() / 2.0);
        QMouseEvent press(QEvent::MouseButtonPress, at, merit->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, {});
        QMouseEvent release(QEvent::MouseButtonRelease, at, merit->mapToGlobal(at), Qt::LeftButton, {}, {});
        // Armed before the click is sent, since sendEvent() runs the handlers at once, inside the
        // measured time.
        app.waiting = true;
        const std::int64_t clicked = monotonicNs();
        QApplication::sendEvent(merit, &press);
        QApplication::sendEvent(merit, &release);
        while (app.waiting)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        ms.push_back(double(app.paintedAt - clicked) / 1e6);
        nav.pop();
        // At least 100 ms of sleep with events between, so that work left over from going back is
        // done before the next click is timed.
        for (int j = 0; j < 20; ++j) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            sleepMs(5);
        }
    }
    // Sorted for the median and the maximum; with 10 runs the median is the sixth smallest.
    std::sort(ms.begin(), ms.end());
    std::printf("stats_click_to_paint_ms_median %.1f\nstats_click_to_paint_ms_max %.1f\nrecord_days %zu\n",
                ms[ms.size() / 2], ms.back(), record.tally().days.size());
    return 0;
}
