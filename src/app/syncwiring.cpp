/*
 * Ties the settings, the local record and the sync folder together by signals. A folder chosen,
 * the folder loaded or the local record changed each leads to tryJoin, and the last two also to
 * tryCatchUp; both return at once while something they need is not there yet, so these events may
 * come in any order. Joining also waits for the local merit, which is read asynchronously. The
 * session rereads its merit through follow, and only when the folder's figures differ from those
 * last seen.
 */
#include "syncwiring.h"

#include "futurewatch.h"
#include "knocksession.h"
#include "practice.h"
#include "settings.h"
#include "syncfile.h"

#include <QDir>
#include <QRandomGenerator>
#include <QSysInfo>

namespace klb {

// Members are built in the order they are declared: m_folder has to stand before m_record and
// m_store, which are handed it.
SyncWiring::SyncWiring(Settings& settings, const Clock& clock, const QString& dataDir, PracticeRecord& record,
                       MeritStore& store)
    : m_settings(settings)
    , m_local(record)
    , m_localStore(store)
    , m_folder(optionsFrom(settings, dataDir), clock)
    , m_record(record, m_folder)
    , m_store(store, m_folder)
{
    // The id may have been made a moment ago. With a folder already set it is stored now, or the
    // next start would make another and name another file by it.
    keepIdentity(m_folder.machine(), m_folder.machineName());
    m_folder.setFolder(settings.syncFolder());
    // m_folder is the context of these connections: as a member it ends with this object, and the
    // lambdas with it.
    QObject::connect(&settings, &Settings::syncFolderChanged, &m_folder, [this](const QString& folder) {
        keepIdentity(m_folder.machine(), m_folder.machineName());
        m_folder.setFolder(folder);
        tryJoin();
    });
    QObject::connect(&m_folder, &SyncFolder::loaded, &m_folder, [this] {
        tryJoin();
        tryCatchUp();
    });
    QObject::connect(&m_local, &PracticeRecord::changed, &m_folder, [this] {
        if (!m_folder.hasJoined())
            tryJoin();
        tryCatchUp();
    });
}

SyncFolder::Options SyncWiring::optionsFrom(Settings& settings, const QString& dataDir)
{
    QString machine = settings.syncMachine();
    if (!SyncFile::isMachineId(machine)) {
        // Random, not /etc/machine-id (a cloned system shares it) nor the host name (it changes).
        const quint64 a = QRandomGenerator::system()->generate64();
        const quint64 b = QRandomGenerator::system()->generate64();
        // Base 36 gives only 0-9 and a-z, fit for a file name; each half is at most 13 characters
        // long.
        machine = QString::number(a, 36) + QString::number(b, 36);
    }
    QString name = settings.syncMachineName();
    if (name.isEmpty())
        name = QSysInfo::machineHostName();
    return {machine, name, QDir(dataDir).filePath(QStringLiteral("sync-%1.json").arg(machine))};
}

// Kept in koulingban.conf once a folder is first set: a computer that never syncs keeps its file as it was.
void SyncWiring::keepIdentity(const QString& machine, const QString& name)
{
    if (m_settings.syncFolder().isEmpty())
        return;
    if (m_settings.syncMachine() != machine)
        m_settings.setSyncMachine(machine);
    if (m_settings.syncMachineName().isEmpty())
        m_settings.setSyncMachineName(name);
}

void SyncWiring::follow(KnockSession& session)
{
    // Read again only when the folder's figure moved: a look at an unchanged folder says nothing.
    QObject::connect(&m_folder, &SyncedCounts::changed, &session, [this, &session] {
        // The first practice is put in by hand, so it is compared even if practices() leaves it
        // out; emplace keeps the entry when it is listed too.
        std::map<QString, std::optional<qint64>> merits{{Practice::firstId, m_folder.meritOf(Practice::firstId)}};
        for (const SyncedCounts::Seen& practice : m_folder.practices())
            merits.emplace(practice.id, m_folder.meritOf(practice.id));
        if (merits != m_shownMerits) {
            m_shownMerits = std::move(merits);
            session.reloadCredit();
        }
    });
}

void SyncWiring::tryCatchUp()
{
    if (m_caughtUp || !m_folder.isLoaded() || !m_local.isLoaded())
        return;
    // Set before the calls, so a signal they might cause cannot start a second round.
    m_caughtUp = true;
    m_folder.catchUp(Practice::firstId, m_local.tallyOf(Practice::firstId));
    for (const Practice& practice : m_local.practices()) {
        if (practice.id != Practice::firstId)
            m_folder.catchUp(practice.id, m_local.tallyOf(practice.id));
    }
}

// What this computer brings the first time it meets a folder: every practice's record and merit, once both are read.
void SyncWiring::tryJoin()
{
    if (m_joining || m_folder.hasJoined() || !m_folder.isLoaded() || m_folder.folder().isEmpty() || !m_local.isLoaded())
        return;
    m_joining = true;
    // The tallies are taken when the merit arrives, not when it is asked for, so knocks recorded
    // in between are in them.
    FutureWatch::then(&m_folder, m_localStore.loadCredit(), [this](qint64 merit) {
        m_joining = false;
        std::vector<SyncFolder::Joining> practices{
            {Practice::firstId, Practice::firstName, m_local.tallyOf(Practice::firstId), merit}};
        for (const Practice& practice : m_local.practices()) {
            if (practice.id != Practice::firstId)
                practices.push_back(
                    {practice.id, practice.name, m_local.tallyOf(practice.id), m_local.meritOf(practice.id)});
        }
        m_folder.join(practices);
    });
}

} // namespace klb
