// The desktop's side of the app: its tray icon and its name on the session bus, at rest, in memory,
// and a knock asked for over the bus.
#include "figures.h"

#include "benchclock.h"
#include "desktopbus.h"
#include "launch.h"
#include "sinkrecorder.h"

#include <QDBusMessage>
#include <QDBusPendingCall>

#include <cctype>
#include <cmath>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace klb {

namespace {

// Both the name start() waits for on the bus and the destination dbusKnocks() calls.
const QString AppName = QStringLiteral("com.example.koulingban");
// The bare knock screen: no tray icon, and no session bus to own a name on.
const std::string Bare = "[desktop]\ntrayIcon=false\n";

// The app with its tray icon and bus name (once both are there), or the bare knock screen.
std::unique_ptr<Launch> start(const Paths& paths, const DesktopBus& bus, bool tray, const std::string& timeFile = {})
{
    // A bus at no address: libdbus would autolaunch one on the X display (dbus-x11) where none is set.
    const std::string noBus = "DBUS_SESSION_BUS_ADDRESS=unix:path=" + (paths.work / "no-bus").string();
    // Launch appends these variables to its own, which name no session bus, and writes
    // koulingban.conf only when the second part is not empty. So the tray run starts without a
    // settings file, and the bare run gets the one in Bare.
    auto launch = std::make_unique<Launch>(paths, Kind::app, timeFile,
                                           tray ? Extras{{bus.variable()}, {}} : Extras{{noBus}, Bare});
    if (!launch->ok() || (tray && !bus.waitForApp(launch->target(), AppName, 10000))) {
        log(tray ? "desktop: the app's item or bus name never came" : "desktop: the app never painted");
        return nullptr;
    }
    return launch;
}

// Rss of every mapping of a library whose file name holds part, in KiB.
long long libraryRssKb(pid_t pid, const std::string& part)
{
    std::ifstream smaps("/proc/" + std::to_string(pid) + "/smaps");
    std::string line;
    bool inside = false;
    long long kb = 0;
    // A library has several mappings, and each header line switches inside on or off for the
    // figures below it. With part libQt6DBus, a header ending in libQt6DBus.so.6 turns it on, and
    // "Rss: 132 kB" adds 132, since stoll skips the blanks and stops at the unit. The next header
    // without the name turns it off.
    while (std::getline(smaps, line)) {
        // A mapping's line starts with its address; its figures with a capitalised key.
        if (!line.empty() && !std::isupper(static_cast<unsigned char>(line[0])))
            inside = line.find(part) != std::string::npos;
        else if (inside && line.rfind("Rss:", 0) == 0)
            kb += std::stoll(line.substr(4));
    }
    return kb;
}

void idle(const Paths& paths, int runs, int seconds, const Servers& server, const DesktopBus& bus, Results& out)
{
    log("desktop: idle CPU with the tray icon and the bus name");
    std::map<bool, CpuPair> cpu;
    CpuTally host;
    for (int i = 0; i < 2 * runs; ++i) {
        // Gives tray, bare, bare, tray for i = 0 to 3, then repeats. Each pair holds one of each,
        // and swapping the order in every other pair keeps a steady drift of the machine from
        // favouring one side.
        const bool tray = (i % 2 == 0) == (i / 2 % 2 == 0);
        const auto launch = start(paths, bus, tray);
        if (!launch)
            continue;
        // Lets the work of starting up die down, so that it is not counted as idle.
        sleepMs(2000);
        // The tray's CPU is read around the slice the app is measured in, and tallied against the
        // time that really passed, not the nominal seconds. Only tray slices count, as the bare
        // app is not on this bus.
        const long long host0 = cpuNs(bus.tray());
        const std::int64_t t0 = monotonicNs();
        measure(launch->target(), server, seconds, cpu[tray]);
        if (tray)
            host.add(cpuNs(bus.tray()) - host0, monotonicNs() - t0);
    }
    const CpuPair &on = cpu[true], &bare = cpu[false];
    out.rows.push_back({"idle CPU, tray icon and bus name, app/bare (%) ²", fixed(on.own.percent(), 2),
                        fixed(bare.own.percent(), 2), "—", "0.0 %", on.own.percent() < 0.1 ? "yes" : "no"});
    out.rows.push_back({"idle CPU, tray icon and bus name, sound server (%) ²", fixed(on.server.percent(), 2),
                        fixed(bare.server.percent(), 2), "—", "0.0 %", on.server.percent() < 0.1 ? "yes" : "no"});
    out.notes.push_back("² Desktop rows: the app on a private session bus with status-notifier-watcher and "
                        "gtk-sni-tray-standalone as the tray host, its item registered and its name owned, against "
                        "the bare knock screen in the floor column (`[desktop] trayIcon=false`, no session bus). "
                        "Idle: " +
                        std::to_string(runs) + " alternating slices of " + std::to_string(seconds) +
                        " s each; watcher + host meanwhile " + fixed(host.percent(), 2) + " %.");
}

void memory(const Paths& paths, int runs, XPointer& pointer, const DesktopBus& bus, Results& out)
{
    log("desktop: peak RSS with the tray icon and the bus name");
    std::map<bool, std::vector<double>> mib, qtDBusKb, libDBusKb;
    for (int i = 0; i < 2 * runs; ++i) {
        const bool tray = (i % 2 == 0) == (i / 2 % 2 == 0);
        const std::string timeFile = (paths.work / "time.txt").string();
        // Without this, a run for which time wrote nothing would hand on the figure of the run
        // before.
        std::filesystem::remove(timeFile);
        {
            // Leaving this block destroys the launch, which ends the app and waits for it. Only
            // then is the report of /usr/bin/time there for maxRssKb() below.
            const auto launch = start(paths, bus, tray, timeFile);
            const auto block = launch ? launch->aim(pointer) : std::nullopt;
            if (!block)
                continue;
            pointer.moveTo(*block);
            for (int k = 0; k < 20; ++k) {
                pointer.click();
                sleepMs(100);
            }
            // The tooltip's count goes out at most once a second.
            sleepMs(1200);
            // Read while the app still runs, and from target(), since the process started directly
            // is /usr/bin/time and the app is its child.
            qtDBusKb[tray].push_back(double(libraryRssKb(launch->target(), "libQt6DBus")));
            libDBusKb[tray].push_back(double(libraryRssKb(launch->target(), "libdbus-1")));
        }
        if (const long long kb = maxRssKb(timeFile); kb > 0)
            mib[tray].push_back(double(kb) / 1024.0);
    }
    // The limit is a difference, not a ratio: with a bare median of 60.0 MiB the tray run may
    // reach 61.5.
    const double on = median(mib[true]), bare = median(mib[false]);
    out.rows.push_back({"peak RSS, tray icon and bus name, 20 knocks (MiB, median) ²", fixed(on, 1), fixed(bare, 1),
                        fixed(on / bare, 2), "≤ bare + 1.5 MiB", on <= bare + 1.5 ? "yes" : "no"});
    out.notes.push_back("Desktop peak RSS: +" + fixed(on - bare, 2) +
                        " MiB with the tray and the bus name. QtDBus, Rss in /proc/PID/smaps after the knocks "
                        "(median): libQt6DBus " +
                        fixed(median(qtDBusKb[true]), 0) + " KiB and libdbus-1 " + fixed(median(libDBusKb[true]), 0) +
                        " KiB with them; " + fixed(median(qtDBusKb[false]), 0) + " KiB and " +
                        fixed(median(libDBusKb[false]), 0) +
                        " KiB on the bare knock screen (linked all the same, not connected).");
}

void dbusKnocks(const Paths& paths, const DesktopBus& bus, Results& out)
{
    constexpr int count = 30, intervalMs = 250;
    log("desktop: D-Bus knock to sound");
    SinkRecorder recorder(QString::fromStdString(envText("PULSE_SERVER")));
    if (!recorder.ok()) {
        log("cannot record: " + recorder.error().toStdString());
        return;
    }
    const auto launch = start(paths, bus, true);
    if (!launch)
        return;
    QDBusMessage knock =
        QDBusMessage::createMethodCall(AppName, QStringLiteral("/com/example/koulingban"),
                                       QStringLiteral("org.freedesktop.Application"), QStringLiteral("ActivateAction"));
    // The empty list and map are typed so that QtDBus sends them as av and a{sv}, the signature
    // ActivateAction has after its name string.
    knock.setArguments({QStringLiteral("knock"), QVariantList(), QVariantMap()});
    QDBusConnection connection = bus.connection();
    sleepMs(1000);
    // Not entered in sent: this knock only gets the mantra going so that it can be muted, which
    // leaves the knocks alone at the sink.
    connection.call(knock, QDBus::Block, 5000); // the mantra starts
    sleepMs(1500);
    muteMantra();
    sleepMs(300);
    std::vector<std::int64_t> sent;
    std::vector<QDBusPendingCall> replies;
    const std::int64_t t0 = monotonicNs();
    for (int k = 0; k < count; ++k) {
        // Each knock is due at a fixed distance from t0, so a late one does not push back the
        // rest: k = 4 is due at 1 s. The cast comes first because 29 * 250 * 1000000 = 7.25e9 does
        // not fit in 32 bits.
        while (monotonicNs() < t0 + std::int64_t(k) * intervalMs * 1000000)
            sleepMs(1);
        sent.push_back(monotonicNs());
        replies.push_back(connection.asyncCall(knock, 5000));
    }
    sleepMs(700);
    int answered = 0;
    for (QDBusPendingCall& reply : replies) {
        reply.waitForFinished();
        answered += reply.isError() ? 0 : 1;
    }
    // Comes after the replies, which need a living app. The destructor calls quit() again, which
    // then returns at once.
    launch->quit();
    recorder.finish();
    std::vector<std::int64_t> heard;
    for (qint64 frame : SinkRecorder::onsetsAfterQuiet(recorder.pcm()))
        heard.push_back(recorder.readTimeOf(frame));
    std::vector<double> ms;
    // A NaN is a knock with no latency to give. It is dropped, so ms.size() is the count reported
    // as heard and the median rests on those alone.
    for (double v : latencies(sent, heard, intervalMs))
        if (!std::isnan(v))
            ms.push_back(v);
    out.rows.push_back({"D-Bus knock → sound (ms, median / p90)",
                        fixed(median(ms), 1) + " / " + fixed(percentile(ms, 0.9), 1), "—", "—", "report only", "—"});
    out.notes.push_back("D-Bus knock → sound: " + std::to_string(count) +
                        " calls of org.freedesktop.Application.ActivateAction('knock', [], {}) at 4/s over QtDBus, "
                        "each stamped just before it is sent, to the knock's onset at the sink, timed as a click's; " +
                        std::to_string(answered) + " answered, " + std::to_string(ms.size()) + " heard.");
}

} // namespace

// Starts one private bus and runs the three figures on it in turn. Each launch ends with its loop
// pass or function, before the next app claims the same name. Without a working bus no desktop row
// is written.
void desktop(const Paths& paths, int runs, int seconds, const Servers& server, XPointer& pointer, Results& out)
{
    const DesktopBus bus(paths.work / "desktop");
    if (!bus.ok())
        return;
    idle(paths, runs, seconds, server, bus, out);
    memory(paths, runs, pointer, bus, out);
    dbusKnocks(paths, bus, out);
}

} // namespace klb
