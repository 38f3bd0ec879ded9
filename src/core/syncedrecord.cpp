#include "syncedrecord.h"

#include "practice.h"
#include "syncedcounts.h"

#include <algorithm>
#include <utility>
#include <vector>

namespace klb {

namespace {

bool sameList(const std::vector<Practice>& a, const std::vector<Practice>& b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const Practice& x, const Practice& y) { return x.id == y.id && x.name == y.name; });
}

} // namespace

SyncedRecord::SyncedRecord(PracticeRecord& local, SyncedCounts& synced, QObject* parent)
    : PracticeRecord(parent)
    , m_local(local)
    , m_synced(synced)
{
    connect(&m_local, &PracticeRecord::changed, this, [this] {
        // A knock adds one to the sum already made; anything else (a read, an import, a restore) makes it again.
        if (!m_knocking)
            m_stale = true;
        m_tallies.clear();
        emit changed();
    });
    connect(&m_local, &PracticeRecord::healthChanged, this, &PracticeRecord::healthChanged);
    connect(&m_local, &PracticeRecord::practicesRead, this, [this] {
        keepHere();
        m_said = practices();
        emit practicesRead();
    });
    connect(&m_synced, &SyncedCounts::changed, this, [this] {
        m_stale = true;
        m_tallies.clear();
        emit changed();
        foldersPractices();
    });
}

void SyncedRecord::foldersPractices()
{
    // Only once the local list is read: before that the book waits for it.
    if (!m_local.isLoaded() || m_local.practices().empty())
        return;
    // Practices made here that the folder has not seen yet go to it with their names.
    const std::vector<SyncedCounts::Seen> seen = m_synced.practices();
    if (!seen.empty()) {
        for (const Practice& p : m_local.practices()) {
            const QString id = m_synced.standing(p.id);
            if (std::none_of(seen.begin(), seen.end(), [&id](const auto& s) { return s.id == id; }))
                m_synced.rename(p.id, p.name);
        }
    }
    keepHere();
    std::vector<Practice> now = practices();
    if (sameList(now, m_said))
        return;
    m_said = std::move(now);
    emit practicesRead();
}

// A practice made elsewhere, a rename or a removal from the folder goes into this computer's list too, before
// the book hears of it: the knocks made here then raise its merit in the record, and with the folder gone the
// practice stays with them. Written to the record underneath only, so nothing of it goes back to the folder.
void SyncedRecord::keepHere()
{
    const std::vector<SyncedCounts::Seen> seen = m_synced.practices();
    if (seen.empty() || m_local.practices().empty())
        return;
    // A practice of this computer that the folder joined to an older one of the same name moves into it here,
    // knocks, sittings and merit, so that nothing of it hangs on an id no longer used.
    for (const Practice& p : m_local.practices()) {
        if (const QString into = m_synced.standing(p.id); into != p.id)
            m_local.joinPractice(p.id, into);
    }
    const std::vector<Practice> before = m_local.practices();
    auto seenAs = [&seen](const QString& id) {
        return std::find_if(seen.begin(), seen.end(), [&id](const auto& s) { return s.id == id; });
    };
    std::vector<Practice> list;
    std::vector<QString> gone;
    for (Practice p : before) {
        const auto it = seenAs(m_synced.standing(p.id));
        if (it != seen.end() && it->deleted && p.id != Practice::firstId) {
            gone.push_back(p.id);
            continue;
        }
        if (it != seen.end() && !it->name.isEmpty())
            p.name = it->name;
        list.push_back(p);
    }
    for (const SyncedCounts::Seen& s : seen) {
        // One of a name this computer has already is the same practice, which the folder joins to it.
        const bool known = std::any_of(list.begin(), list.end(), [&](const Practice& p) {
            return m_synced.standing(p.id) == s.id || p.name == s.name;
        });
        if (!s.deleted && !s.name.isEmpty() && !known && int(list.size()) < Practice::maxCount)
            list.push_back(Practice{s.id, s.name});
    }
    if (!sameList(list, before))
        m_local.setPractices(list);
    for (const QString& id : gone)
        m_local.removePractice(id);
}

void SyncedRecord::addKnock(const QString& practiceId)
{
    const QDate day = m_local.today();
    const int hour = m_local.currentHour();
    m_synced.knocked(practiceId, day, hour);
    if (!m_stale)
        m_tally.add(day, hour, 1);
    m_tallies.erase(practiceId);
    m_lastKnock = Knock{practiceId, day, hour};
    m_knocking = true;
    m_local.addKnock(practiceId);
    m_knocking = false;
}

bool SyncedRecord::takeBackKnock()
{
    const std::optional<Knock> knock = std::exchange(m_lastKnock, std::nullopt);
    if (!m_local.takeBackKnock())
        return false;
    if (knock) {
        m_synced.tookBack(knock->practiceId, knock->day, knock->hour);
        // 功德's merit is the merit store's, which hears of it from the session.
        if (knock->practiceId != Practice::firstId)
            m_synced.changeMerit(knock->practiceId, -1);
    }
    return true;
}

void SyncedRecord::changeMeritOf(const QString& practiceId, qint64 by)
{
    if (practiceId != Practice::firstId && by != 0)
        m_synced.changeMerit(practiceId, by);
    m_local.changeMeritOf(practiceId, by);
}

const RecordTally& SyncedRecord::tally() const
{
    // Nothing from elsewhere (sync off, or nothing knocked there): this computer's own, not a copy of
    // ten years of days.
    if (m_synced.elsewhere().isEmpty()) {
        m_tally = {};
        m_stale = true;
        return m_local.tally();
    }
    if (m_stale) {
        m_tally = m_local.tally();
        m_tally.add(m_synced.elsewhere());
        m_stale = false;
    }
    return m_tally;
}

const RecordTally& SyncedRecord::tallyOf(const QString& practiceId) const
{
    auto it = m_tallies.find(practiceId);
    if (it == m_tallies.end()) {
        // This computer's rows of every id the practice stands for, and what the others knocked of it.
        RecordTally sum = m_synced.elsewhereOf(practiceId);
        const std::vector<QString> members = m_synced.membersOf(m_synced.standing(practiceId));
        if (sum.isEmpty() && members.size() == 1)
            return m_local.tallyOf(members.front());
        for (const QString& id : members)
            sum.add(m_local.tallyOf(id));
        it = m_tallies.emplace(practiceId, std::move(sum)).first;
    }
    return it->second;
}

std::vector<Practice> SyncedRecord::practices() const
{
    std::vector<Practice> list = m_local.practices();
    const std::vector<SyncedCounts::Seen> seen = m_synced.practices();
    if (list.empty() || seen.empty())
        return list;
    std::map<QString, const SyncedCounts::Seen*> byId;
    for (const SyncedCounts::Seen& s : seen)
        byId.emplace(s.id, &s);
    std::vector<Practice> out;
    auto has = [&out](const QString& id) {
        return std::any_of(out.begin(), out.end(), [&id](const Practice& p) { return p.id == id; });
    };
    for (Practice p : list) {
        p.id = m_synced.standing(p.id);
        const auto it = byId.find(p.id);
        if (it != byId.end()) {
            if (it->second->deleted && p.id != Practice::firstId)
                continue;
            if (!it->second->name.isEmpty())
                p.name = it->second->name;
        }
        if (!has(p.id))
            out.push_back(p);
    }
    for (const SyncedCounts::Seen& s : seen) {
        if (!s.deleted && !s.name.isEmpty() && !has(s.id) && int(out.size()) < Practice::maxCount)
            out.push_back(Practice{s.id, s.name});
    }
    return out;
}

void SyncedRecord::setPractices(const std::vector<Practice>& practices)
{
    // Renames and removes made here go to the folder; what came from it is already there.
    const std::vector<Practice> before = this->practices();
    const std::vector<SyncedCounts::Seen> seen = m_synced.practices();
    auto seenAs = [&seen](const QString& id) -> const SyncedCounts::Seen* {
        const auto it = std::find_if(seen.begin(), seen.end(), [&id](const auto& s) { return s.id == id; });
        return it == seen.end() ? nullptr : &*it;
    };
    for (const Practice& old : before) {
        const auto it =
            std::find_if(practices.begin(), practices.end(), [&old](const Practice& p) { return p.id == old.id; });
        const SyncedCounts::Seen* s = seenAs(old.id);
        if (it == practices.end()) {
            if (s == nullptr || !s->deleted)
                m_synced.remove(old.id);
        } else if (it->name != old.name && (s == nullptr || s->name != it->name)) {
            m_synced.rename(old.id, it->name);
        }
    }
    for (const Practice& p : practices) {
        if (seenAs(m_synced.standing(p.id)) == nullptr &&
            std::none_of(before.begin(), before.end(), [&p](const Practice& b) { return b.id == p.id; }))
            m_synced.rename(p.id, p.name);
    }
    m_said = practices;
    m_local.setPractices(practices);
}

void SyncedRecord::removePractice(const QString& practiceId)
{
    m_synced.remove(practiceId);
    m_local.removePractice(practiceId);
}

qint64 SyncedRecord::meritOf(const QString& practiceId) const
{
    return m_synced.meritOf(practiceId).value_or(m_local.meritOf(practiceId));
}

void SyncedRecord::resetMeritOf(const QString& practiceId)
{
    m_synced.reset(practiceId);
    m_local.resetMeritOf(practiceId);
}

} // namespace klb
