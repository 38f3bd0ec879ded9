#pragma once

#include "syncedmeritstore.h"
#include "syncedrecord.h"
#include "syncfolder.h"

#include <map>
#include <memory>
#include <optional>

namespace klb {

class Clock;
class KnockSession;
class Settings;

// The sync folder between this computer's record and merit and what every view reads: the machine id made at
// first use, the folder following its setting, this computer joining with what it has, and the session
// reading the merit again when the folder's figure changes.
class SyncWiring final {
public:
    SyncWiring(Settings& settings, const Clock& clock, const QString& dataDir, PracticeRecord& record,
               MeritStore& store);
    SyncWiring(const SyncWiring&) = delete;
    SyncWiring& operator=(const SyncWiring&) = delete;

    PracticeRecord& record() { return m_record; }
    MeritStore& store() { return m_store; }
    SyncedCounts& counts() { return m_folder; }
    void follow(KnockSession& session);
    // Writes this computer's file now and waits for it.
    void flush() { m_folder.flush(); }

    // The settings' machine id, made when there is none yet (kept once a folder is set); the host name beside it.
    static SyncFolder::Options optionsFrom(Settings& settings, const QString& dataDir);

private:
    void tryJoin();
    void keepIdentity(const QString& machine, const QString& name);
    void tryCatchUp();

    Settings& m_settings;
    PracticeRecord& m_local;
    MeritStore& m_localStore;
    SyncFolder m_folder;
    SyncedRecord m_record;
    SyncedMeritStore m_store;
    // Each practice's merit as the folder last had it, 功德's among them.
    std::map<QString, std::optional<qint64>> m_shownMerits;
    bool m_joining = false;
    bool m_caughtUp = false;
};

} // namespace klb
