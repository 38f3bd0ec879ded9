/*
 * Holds this computer's counts in memory and joins them with those of the other computers in the
 * sync folder. An edit changes the own file through SyncEdits, marks it dirty and restarts the
 * write timer; the timer, the watcher or the periodic look then asks for a scan. A scan runs on
 * the pool with a snapshot of the own file, and its outcome comes back through the mailbox to
 * replace the merged view. No scan starts before the saved state has been read, and edits reach
 * the own file only once this computer has joined. At most one scan is under way, and requests
 * made meanwhile become a single further one.
 */
#include "syncfolder.h"

#include "clock.h"
#include "mailbox.h"
#include "practice.h"
#include "syncedits.h"

#include <algorithm>

namespace klb {

SyncFolder::SyncFolder(Options options, const Clock& clock, QObject* parent)
    : SyncedCounts(parent)
    , m_options(std::move(options))
    , m_clock(clock)
    , m_answers(new Mailbox(this))
{
    m_own.machine = m_options.machine;
    m_own.machineName = m_options.machineName;
    // One thread keeps the jobs from overlapping, which the scan object needs, as it carries its
    // cache of read files from one run to the next without a lock.
    m_pool.setMaxThreadCount(1);
    m_writeTimer.setSingleShot(true);
    m_writeTimer.setInterval(m_options.writeDelay);
    connect(&m_writeTimer, &QTimer::timeout, this, [this] { requestScan(true); });
    m_lookTimer.setInterval(m_options.lookAgain);
    // Passing the dirty flag is what retries a failed write: its answer sets the flag again, and
    // the next look asks for a write.
    connect(&m_lookTimer, &QTimer::timeout, this, [this] { requestScan(m_dirty); });
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { requestScan(false); });
    m_jobs.post([this, path = m_options.statePath] {
        auto state = std::make_shared<std::optional<SyncFile>>(SyncScan::loadState(path));
        m_answers->post([this, state] { stateLoaded(std::move(*state)); });
    });
}

SyncFolder::~SyncFolder()
{
    // Flush first, while the members it copies are whole. Jobs that captured this must also have
    // ended before the destruction goes on.
    flush();
    m_pool.waitForDone();
}

// Knocks made before the state arrived are replayed onto it. Without a usable state they are
// dropped, and this computer stays unjoined until join() brings its counts. With no folder set,
// replayed knocks stay marked dirty until a later change or flush() writes them.
void SyncFolder::stateLoaded(std::optional<SyncFile> state)
{
    // A file kept under another machine id (the settings were edited) is not this computer's.
    if (state && state->machine == m_own.machine) {
        m_own = std::move(*state);
        m_own.machineName = m_options.machineName;
        m_joined = true;
        for (const auto& [id, day, hour] : m_early)
            SyncEdits::knock(m_own, m_merged, id, day, hour);
        m_dirty = !m_early.empty();
    }
    m_early.clear();
    // Set before the request below, since requestScan only notes a wish to write while this is
    // false.
    m_loaded = true;
    emit loaded();
    if (!m_folder.isEmpty()) {
        // The folder's copy catches up with what was knocked while it was off or away.
        m_dirty = m_dirty || m_joined;
        requestScan(m_joined);
    }
}

// Only what was learnt from the old folder is forgotten; the own file stays. Until the new
// folder's first merge meritOf() has no answer. A scan of the old folder still under way is
// dropped when its answer finds another folder set.
void SyncFolder::setFolder(const QString& folder)
{
    if (folder == m_folder)
        return;
    m_folder = folder;
    if (!m_watcher.directories().isEmpty())
        m_watcher.removePaths(m_watcher.directories());
    m_everMerged = false;
    m_merged = {};
    m_elsewhere = {};
    m_elsewhereBy.clear();
    if (m_problem != ErrorKind::none) {
        m_problem = ErrorKind::none;
        m_problemFile.clear();
        emit problemChanged();
    }
    if (folder.isEmpty()) {
        m_lookTimer.stop();
    } else {
        watch();
        m_lookTimer.start();
        // The new folder may lack this computer's file, so the file counts as dirty even with no
        // knock since the last write.
        m_dirty = m_dirty || m_joined;
        if (m_loaded)
            requestScan(m_joined);
    }
    emit changed();
}

// Works once, and only after loading: a second call would overwrite the own counts with the
// record's.
void SyncFolder::join(const std::vector<Joining>& practices)
{
    if (!m_loaded || m_joined)
        return;
    const qint64 now = m_clock.now().toMSecsSinceEpoch();
    for (const Joining& joining : practices) {
        // Made now as far as the folder knows, unless it knows it already (功德 is the same everywhere).
        if (joining.id != Practice::firstId && m_merged.find(joining.id) == nullptr)
            SyncEdits::rename(m_own, m_merged, joining.id, joining.name, now);
        SyncPractice& p = SyncEdits::entry(m_own, m_merged, joining.id);
        if (joining.id == Practice::firstId)
            p.name = Practice::firstName;
        p.knocks = joining.knocks;
        p.total = std::max<qint64>(joining.merit, 0);
    }
    // Has to be set before the request, because startScan writes only for a computer that has
    // joined.
    m_joined = true;
    changedHere();
    requestScan(true);
}

// Compares day by day and only ever raises. With 40 knocks in the file and 55 in the record for
// one day, the day becomes 55 and the total grows by 15; a day on which the file has more is left
// alone.
void SyncFolder::catchUp(const QString& practiceId, const RecordTally& record)
{
    if (!m_joined)
        return;
    SyncPractice& p = SyncEdits::entry(m_own, m_merged, practiceId);
    // Only the days a lost write can have held: older days the record gained came from an import, not knocks.
    const QDate since = QDateTime::fromMSecsSinceEpoch(m_own.changedMs).date().addDays(-1);
    qint64 missing = 0;
    for (auto it = record.days.lower_bound(since); it != record.days.end(); ++it) {
        // The brackets create a day the file lacks with 0, so all its knocks count as missing.
        qint64& mine = p.knocks.days[it->first];
        if (it->second > mine) {
            missing += it->second - mine;
            mine = it->second;
        }
    }
    if (missing == 0)
        return;
    // The hour counts carry no day, so the missing knocks cannot be assigned to hours; each hour
    // is raised to the record's figure where that is higher.
    for (std::size_t h = 0; h < p.knocks.hours.size(); ++h)
        p.knocks.hours[h] = std::max(p.knocks.hours[h], record.hours[h]);
    p.total += missing;
    changedHere();
    emit changed();
}

void SyncFolder::flush()
{
    m_writeTimer.stop();
    if (!m_joined || !m_dirty) {
        // A write already on its way is waited for all the same.
        m_pool.waitForDone();
        return;
    }
    m_dirty = false;
    m_own.changedMs = m_clock.now().toMSecsSinceEpoch();
    // This job writes without reading and posts no answer, so nothing here depends on an event
    // loop still running. It works on copies and does not touch this object.
    m_jobs.post([scan = m_scan, folder = m_folder, own = m_own, path = m_options.statePath] {
        scan->run(folder, own, true, path, false);
    });
    m_pool.waitForDone();
}

// The merged merit already contains this computer's share as of the last merge, so only the change
// since then is added. With a merged merit of 100, a net of 30 at the merge and 35 now, the answer
// is 105.
std::optional<qint64> SyncFolder::meritOf(const QString& practiceId) const
{
    if (m_folder.isEmpty() || !m_everMerged)
        return std::nullopt;
    const QString standing = m_merged.standing(practiceId);
    const SyncMerged::Practice* practice = m_merged.find(practiceId);
    const auto before = m_mergedOwn.find(standing);
    const qint64 since = ownNet(standing) - (before == m_mergedOwn.end() ? 0 : before->second);
    // A knock taken back that a reset elsewhere had already zeroed: never below nothing.
    return std::max<qint64>((practice != nullptr ? practice->merit : 0) + since, 0);
}

// Before loading, the knock waits in m_early. Once loaded but not joined it is ignored here, as
// join() sets the counts from what its caller passes.
void SyncFolder::knocked(const QString& practiceId, QDate day, int hour)
{
    if (!m_loaded) {
        m_early.emplace_back(practiceId, day, hour);
        return;
    }
    if (!m_joined)
        return;
    SyncEdits::knock(m_own, m_merged, practiceId, day, hour);
    changedHere();
}

void SyncFolder::reset(const QString& practiceId)
{
    if (!m_joined)
        return;
    SyncEdits::reset(m_own, m_merged, practiceId, m_clock.now().toMSecsSinceEpoch());
    // Zero at once; the next merge says the same.
    const QString standing = m_merged.standing(practiceId);
    m_merged.practices[standing].merit = 0;
    // The baseline moves along with the zeroed merit. Otherwise meritOf() would add the net's
    // change since the last merge on top of the zero.
    m_mergedOwn[standing] = ownNet(standing);
    changedHere();
    emit changed();
}

void SyncFolder::tookBack(const QString& practiceId, QDate day, int hour)
{
    if (!m_loaded) {
        // Searched from the back, so the latest equal knock goes. A reverse iterator's base lies
        // one element further on, hence the step before base() to erase the match itself.
        const auto it = std::find(m_early.rbegin(), m_early.rend(), std::make_tuple(practiceId, day, hour));
        if (it != m_early.rend())
            m_early.erase(std::next(it).base());
        return;
    }
    if (!m_joined)
        return;
    SyncEdits::takeBack(m_own, m_merged, practiceId, day, hour);
    changedHere();
}

void SyncFolder::changeMerit(const QString& practiceId, qint64 by)
{
    // Before the state is read, the knock taken back is still among the early ones (tookBack) and its merit
    // in none yet; before joining, the merit it brings is the record's, changed already.
    if (!m_joined || by == 0)
        return;
    SyncEdits::changeMerit(m_own, m_merged, practiceId, by);
    changedHere();
    emit changed();
}

// Files may hold one practice under different ids that were later merged, and m_elsewhereBy keeps
// each file's own id, so all members of the standing id are added up.
RecordTally SyncFolder::elsewhereOf(const QString& practiceId) const
{
    RecordTally sum;
    for (const QString& id : m_merged.membersOf(m_merged.standing(practiceId))) {
        const auto it = m_elsewhereBy.find(id);
        if (it != m_elsewhereBy.end())
            sum.add(it->second);
    }
    return sum;
}

std::vector<SyncedCounts::Seen> SyncFolder::practices() const
{
    std::vector<Seen> list;
    if (m_folder.isEmpty() || !m_everMerged)
        return list;
    for (const auto& [id, p] : m_merged.practices)
        list.push_back({id, p.name, p.deleted});
    // Oldest first: the order they were made in.
    std::stable_sort(list.begin(), list.end(), [this](const Seen& a, const Seen& b) {
        // Each id in the list came from this same map, so at() finds it. Practices with equal
        // creation times keep the map's order.
        return m_merged.practices.at(a.id).createdMs < m_merged.practices.at(b.id).createdMs;
    });
    return list;
}

void SyncFolder::rename(const QString& practiceId, const QString& name)
{
    if (!m_joined)
        return;
    SyncEdits::rename(m_own, m_merged, practiceId, name, m_clock.now().toMSecsSinceEpoch());
    // Seen so at once; the next merge says the same.
    if (m_everMerged)
        m_merged.practices[m_merged.standing(practiceId)].name = name;
    changedHere();
}

void SyncFolder::remove(const QString& practiceId)
{
    if (!m_joined || practiceId == Practice::firstId)
        return;
    SyncEdits::remove(m_own, m_merged, practiceId);
    // Marked rather than erased, so practices() still lists it with its deleted flag.
    if (m_everMerged)
        m_merged.practices[m_merged.standing(practiceId)].deleted = true;
    changedHere();
}

std::vector<SyncedCounts::Computer> SyncFolder::computers() const
{
    std::vector<Computer> list;
    bool selfListed = false;
    for (const SyncMerged::Computer& c : m_merged.computers) {
        const bool self = c.machine == m_own.machine;
        selfListed = selfListed || self;
        list.push_back(
            {c.machine, self ? m_options.machineName : c.name, QDateTime::fromMSecsSinceEpoch(c.changedMs), self});
    }
    // Before the first merge the list of computers is empty, yet with a folder set this computer
    // still shows.
    if (!selfListed && !m_folder.isEmpty())
        list.push_back({m_own.machine, m_options.machineName, QDateTime::fromMSecsSinceEpoch(m_own.changedMs), true});
    return list;
}

// Starting a running timer begins its wait anew: with the default 3 seconds, changes at 0, 1 and 2
// seconds lead to one write at 5.
void SyncFolder::changedHere()
{
    m_dirty = true;
    // A few seconds after the last change, never once per knock.
    m_writeTimer.start();
}

void SyncFolder::requestScan(bool write)
{
    // The wish to write is remembered, so a read-only request that follows cannot cancel it while
    // loading or another scan holds things up.
    m_writeWanted = m_writeWanted || write;
    if (!m_loaded)
        return;
    if (m_busy) {
        m_again = true;
        return;
    }
    startScan();
}

void SyncFolder::startScan()
{
    const bool write = m_writeWanted && m_joined && m_dirty;
    m_writeWanted = false;
    if (write) {
        // Cleared before the snapshot is taken, so a knock made during the write marks the file
        // dirty again and is not mistaken for written.
        m_dirty = false;
        m_own.changedMs = m_clock.now().toMSecsSinceEpoch();
    }
    // A write goes ahead even without a folder, as the copy beside the record still has to be
    // brought up to date.
    if (m_folder.isEmpty() && !write)
        return;
    m_busy = true;
    // The pool works on this copy while m_own goes on changing here, and the answer needs the same
    // copy to know what was merged.
    auto own = std::make_shared<const SyncFile>(m_own);
    m_jobs.post([this, scan = m_scan, folder = m_folder, own, write, path = m_options.statePath] {
        auto outcome = std::make_shared<SyncScan::Outcome>(scan->run(folder, *own, write, path, !folder.isEmpty()));
        m_answers->post([this, folder, own, write, outcome] {
            m_busy = false;
            // Not written: tried again at the next look.
            if (write && outcome->folderProblem != ErrorKind::none)
                m_dirty = true;
            // The folder may have been changed while the scan ran; its outcome would then describe
            // the wrong one.
            if (folder == m_folder && !folder.isEmpty())
                scanned(*own, *outcome);
            if (m_again) {
                m_again = false;
                startScan();
            }
        });
    });
}

void SyncFolder::scanned(const SyncFile& own, SyncScan::Outcome& outcome)
{
    // Moved, not copied: ten computers' ten years stay off the UI thread's time.
    m_merged = std::move(outcome.merged);
    m_elsewhere = std::move(outcome.elsewhere);
    m_elsewhereBy = std::move(outcome.elsewhereBy);
    // The baseline comes from the snapshot that was merged, not from m_own. If the snapshot had 30
    // and two knocks came during the scan, meritOf() still finds those 2 to add.
    m_mergedOwn.clear();
    for (const SyncPractice& p : own.practices)
        m_mergedOwn[p.id] = p.net();
    m_everMerged = true;
    // Adopting can alter the own file, which then has to be written in its turn.
    if (SyncEdits::adopt(m_own, m_merged))
        changedHere();
    // A folder problem outranks a file's and carries no file name. The signal is sent only if the
    // kind or the name differs from before, so repeated looks at the same fault stay quiet.
    const ErrorKind problem = outcome.folderProblem != ErrorKind::none ? outcome.folderProblem : outcome.fileProblem;
    const QString file = outcome.folderProblem != ErrorKind::none ? QString() : outcome.problemFile;
    if (problem != m_problem || file != m_problemFile) {
        m_problem = problem;
        m_problemFile = file;
        emit problemChanged();
    }
    watch();
    emit changed();
    emit merged();
}

// QFileSystemWatcher drops a directory that is removed, which leaves the list empty; adding it
// fails while it is missing, so each merged scan tries again.
void SyncFolder::watch()
{
    // A folder that was gone is watched again once it is back.
    if (!m_folder.isEmpty() && m_watcher.directories().isEmpty())
        m_watcher.addPath(m_folder);
}

qint64 SyncFolder::ownNet(const QString& standing) const
{
    const SyncPractice* p = m_own.find(standing);
    return p != nullptr ? p->net() : 0;
}

} // namespace klb
