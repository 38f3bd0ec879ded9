#pragma once

#include "benchclock.h"
#include "benchcommon.h"
#include "subject.h"
#include "xpointer.h"

#include <cmath>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace klb {

// What a run adds to the fresh home: variables (a session bus), the app's koulingban.conf and a
// record file to start from.
struct Extras {
    std::vector<std::string> env;
    std::string conf;
    std::filesystem::path record = {};
};

// A started program with a fresh home and data directory, its window painted.
class Launch final {
public:
    Launch(const Paths& paths, Kind kind, const std::string& timeFile = {}, const Extras& extras = {})
        : m_dir(paths.work / "runs" / std::to_string(++s_count))
    {
        std::filesystem::remove_all(m_dir);
        for (const char* sub : {"home", "data", "config", "cache", "runtime"})
            std::filesystem::create_directories(m_dir / sub);
        std::filesystem::permissions(m_dir / "runtime", std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        if (!extras.conf.empty()) {
            std::filesystem::create_directories(m_dir / "config" / "koulingban");
            std::ofstream(m_dir / "config" / "koulingban" / "koulingban.conf") << extras.conf;
        }
        if (!extras.record.empty()) {
            const std::filesystem::path data = m_dir / "data" / "koulingban" / "koulingban";
            std::filesystem::create_directories(data);
            std::filesystem::copy_file(extras.record, data / "practice-record.sqlite");
        }
        std::vector<std::string> env = {
            "PATH=" + envText("PATH"),
            "DISPLAY=" + envText("DISPLAY"),
            "PULSE_SERVER=" + envText("PULSE_SERVER"),
            "HOME=" + (m_dir / "home").string(),
            "XDG_DATA_HOME=" + (m_dir / "data").string(),
            "XDG_CONFIG_HOME=" + (m_dir / "config").string(),
            "XDG_CACHE_HOME=" + (m_dir / "cache").string(),
            "XDG_RUNTIME_DIR=" + (m_dir / "runtime").string(),
            "LC_ALL=C.UTF-8",
            "QT_QPA_PLATFORM=xcb",
            "KOULINGBAN_BENCH_FIRST_PAINT=1",
            // KOULINGBAN_PIPEWIRE_NATIVE=1 bench/run measures the native PipeWire output.
            "KOULINGBAN_PIPEWIRE_NATIVE=" + envText("KOULINGBAN_PIPEWIRE_NATIVE"),
        };
        env.insert(env.end(), extras.env.begin(), extras.env.end());
        std::vector<std::string> argv;
        if (!timeFile.empty())
            argv = {"/usr/bin/time", "-v", "-o", timeFile};
        argv.push_back(kind == Kind::app ? paths.app : paths.floor);
        m_process = std::make_unique<Subject>(argv, env);
        m_target = timeFile.empty() ? m_process->pid() : m_process->child(5000);
        const auto painted =
            m_process->waitFor([](const std::string& l) { return l.rfind("bench first-paint ", 0) == 0; }, 20000);
        if (painted)
            m_firstPaintMs = double(std::stoll(painted->text.substr(18)) - m_process->spawnedAt()) / 1e6;
    }

    ~Launch()
    {
        quit();
        std::error_code ignored;
        std::filesystem::remove_all(m_dir, ignored);
    }

    bool ok() const { return m_target > 0 && !std::isnan(m_firstPaintMs); }
    double firstPaintMs() const { return m_firstPaintMs; }
    pid_t target() const { return m_target; }
    Subject& process() { return *m_process; }
    std::filesystem::path dir() const { return m_dir; }

    // Where to click: the woodblock on the screen.
    std::optional<XPointer::Point> aim(XPointer& pointer)
    {
        for (int i = 0; i < 200; ++i) {
            if (const unsigned long window = pointer.windowOf(m_target))
                if (const auto block = pointer.blockCentre(window))
                    return block;
            sleepMs(10);
        }
        return std::nullopt;
    }

    // Knocks once on the woodblock, which starts the mantra, and mutes the mantra: what the sink plays
    // from then on is the knocks' streams alone. False when there is no window to knock on.
    bool knockOnceMuteMantra(XPointer& pointer)
    {
        const auto block = ok() ? aim(pointer) : std::nullopt;
        if (!block) {
            log("app: no window to knock on");
            return false;
        }
        pointer.moveTo(*block);
        sleepMs(1000);
        pointer.click();
        sleepMs(1500);
        muteMantra();
        return true;
    }

    // SIGTERM, as a session's end would; SIGKILL if that does not end it.
    void quit()
    {
        if (m_quit)
            return;
        m_quit = true;
        if (m_target > 0 && m_target != m_process->pid())
            ::kill(m_target, SIGTERM);
        else
            m_process->signal(SIGTERM);
        if (!m_process->waitExit(5000)) {
            log(std::string("a program did not end on SIGTERM"));
            if (m_target > 0)
                ::kill(m_target, SIGKILL);
            m_process->signal(SIGKILL);
            m_process->waitExit(5000);
        }
    }

private:
    static inline int s_count = 0;
    std::filesystem::path m_dir;
    std::unique_ptr<Subject> m_process;
    pid_t m_target = -1;
    double m_firstPaintMs = NAN;
    bool m_quit = false;
};

} // namespace klb
