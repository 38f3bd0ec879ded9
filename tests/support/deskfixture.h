#pragma once

#include "fakes.h"
#include "homefixture.h"
#include "settings.h"
#include "windowactions.h"

#include <memory>

namespace klb::test {

// The knock screen on fakes, with settings in memory and the window's actions over it: what the
// ways of knocking from outside the window (tray, 小木板, a key from anywhere) are built on.
struct KnockScreenDesk {
    FakeMeritStore store;
    FakeRecord record;
    TimerBoard timers;
    std::shared_ptr<SoundLog> sounds;
    MemorySettingsStore settingsFile;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<Navigator> nav;
    MyHomePage* home = nullptr;
    KnockSession* session = nullptr;
    std::unique_ptr<WindowActions> actions;

    // Afresh: nothing stored, nothing knocked, every setting at its default; then the knock screen
    // opens. False when it never showed.
    bool open()
    {
        store.entries = {};
        record.knocks = 0;
        record.kept = {};
        sounds = std::make_shared<SoundLog>();
        settingsFile.entries.clear();
        settings = std::make_unique<Settings>(settingsFile);
        nav = knockScreenNavigator(store, record, timers.factory(), sounds);
        // The statistics screen as a stand-in, for the ways that open it.
        nav->addRoute(QStringLiteral("/stats_page"), [](Navigator&) { return new QWidget; });
        home = openKnockScreen(*nav);
        if (!home)
            return false;
        session = &home->session();
        actions = std::make_unique<WindowActions>(*nav, *session);
        return true;
    }
    void close()
    {
        actions.reset();
        nav.reset();
        home = nullptr;
        session = nullptr;
    }
};

} // namespace klb::test
