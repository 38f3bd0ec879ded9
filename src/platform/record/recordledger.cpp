/*
 * Keeps the record's counts, merits and practice list in memory and combines them with what is
 * read from the file. Knocks reach a tally through tallyOf, which starts the separate sum when a
 * second practice appears. Until the file is read, the tallies hold this run's knocks alone and
 * merit changes are also kept as changes; during a restore both are kept aside again. read() and
 * restored() take the file's contents and lay those additions on top, and endRestore() then drops
 * what was kept for the restore.
 */
#include "recordledger.h"

#include <algorithm>

namespace klb {

const RecordTally& RecordLedger::of(const QString& practiceId) const
{
    static const RecordTally none;
    const auto it = m_tallies.find(practiceId);
    return it == m_tallies.end() ? none : it->second;
}

qint64 RecordLedger::meritOf(const QString& practiceId) const
{
    const auto it = m_merits.find(practiceId);
    return it == m_merits.end() ? 0 : it->second;
}

RecordTally& RecordLedger::tallyOf(const QString& practiceId)
{
    // Going from one tally to two is the one step that needs a full sum: with 100 knocks in the
    // first practice, m_all becomes 100 here and the caller adds its own count. A third tally
    // starts empty and changes no sum.
    const auto [it, made] = m_tallies.try_emplace(practiceId);
    if (made && m_tallies.size() == 2)
        sumAgain();
    return it->second;
}

void RecordLedger::sumAgain()
{
    m_all = {};
    if (m_tallies.size() < 2)
        return;
    for (const auto& [id, tally] : m_tallies)
        m_all.add(tally);
}

void RecordLedger::knock(const QString& practiceId, QDate day, int hour, qint64 count)
{
    // tallyOf runs first: it may fill m_all, and the size test below must already count a practice
    // made just now.
    tallyOf(practiceId).add(day, hour, count);
    if (m_tallies.size() > 1)
        m_all.add(day, hour, count);
    if (m_restoring)
        m_sinceRestore[practiceId].add(day, hour, count);
    if (practiceId != Practice::firstId)
        changeMerit(practiceId, {false, count});
}

void RecordLedger::changeMerit(const QString& practiceId, RecordBatch::Merit change)
{
    qint64& merit = m_merits[practiceId];
    merit = change.onto(merit);
    // The file's merit is not known yet, so the change itself is kept, not the total; read()
    // applies it to the stored value.
    if (!m_loaded)
        merge(m_meritsUnread, practiceId, change);
    if (m_restoring)
        merge(m_meritsSinceRestore, practiceId, change);
}

void RecordLedger::setPractices(const std::vector<Practice>& practices)
{
    m_practices = practices;
    m_practicesSet = !m_loaded;
}

void RecordLedger::remove(const QString& practiceId)
{
    if (const auto it = m_tallies.find(practiceId); it != m_tallies.end()) {
        // With a single tally m_all is not in use; the reset below covers that case as well as
        // going from two to one.
        m_all.subtract(it->second);
        m_tallies.erase(it);
        if (m_tallies.size() < 2)
            m_all = {};
    }
    m_merits.erase(practiceId);
    m_meritsUnread.erase(practiceId);
    m_sinceRestore.erase(practiceId);
    m_meritsSinceRestore.erase(practiceId);
    std::erase_if(m_practices, [&](const Practice& p) { return p.id == practiceId; });
}

void RecordLedger::join(const QString& from, const QString& into)
{
    if (const auto it = m_tallies.find(from); it != m_tallies.end()) {
        // Knocks only move between tallies, so the sum over all practices stays the same.
        m_tallies[into].add(it->second);
        m_tallies.erase(from);
    }
    if (const auto it = m_merits.find(from); it != m_merits.end()) {
        const qint64 merit = it->second;
        m_merits.erase(it);
        changeMerit(into, {false, merit});
    }
    for (SittingSummary& sitting : m_sittings) {
        if (sitting.practiceId == from)
            sitting.practiceId = into;
    }
    const bool hasInto =
        std::any_of(m_practices.begin(), m_practices.end(), [&](const Practice& p) { return p.id == into; });
    for (auto it = m_practices.begin(); it != m_practices.end(); ++it) {
        if (it->id != from)
            continue;
        // When the target is not listed, the entry keeps its place, name and settings and changes
        // only its id.
        if (hasInto) {
            m_practices.erase(it);
        } else {
            it->id = into;
        }
        break;
    }
}

qint64 RecordLedger::importDays(const std::map<QDate, qint64>& days, const QString& practiceId, RecordBatch* batch)
{
    qint64 total = 0;
    RecordTally& tally = tallyOf(practiceId);
    for (const auto& [day, knocks] : days) {
        // Only the shortfall is added: a day at 30 given 50 gains 20, and given 10 it is left
        // alone.
        const qint64 more = knocks - tally.on(day);
        if (more <= 0)
            continue;
        batch->knocks[{practiceId, day, -1}] = more;
        tally.add(day, -1, more);
        if (m_tallies.size() > 1)
            m_all.add(day, -1, more);
        total += more;
    }
    return total;
}

void RecordLedger::clear()
{
    m_all = {};
    m_tallies = {};
    m_sinceRestore = {};
}

void RecordLedger::read(RecordContents&& contents, bool cleared)
{
    // After a clear the file's counts are ignored and the tallies stay as they are; sittings and
    // merits are still taken from the file.
    if (!cleared && m_tallies.empty()) {
        m_tallies = std::move(contents.tallies);
        m_all = std::move(contents.all);
    } else if (!cleared) {
        for (const auto& [id, tally] : contents.tallies)
            m_tallies[id].add(tally);
        sumAgain();
    }
    m_sittings = std::move(contents.sittings);
    std::map<QString, qint64> merits = std::move(contents.merits);
    apply(merits, m_meritsUnread);
    m_merits = std::move(merits);
    m_meritsUnread = {};
    if (!m_practicesSet)
        m_practices = std::move(contents.practices);
    m_practicesSet = false;
}

void RecordLedger::beginRestore(bool unread)
{
    m_sinceRestore = unread ? m_tallies : std::map<QString, RecordTally>();
    m_meritsSinceRestore = unread ? m_meritsUnread : std::map<QString, RecordBatch::Merit>();
}

void RecordLedger::restored(RecordContents&& contents)
{
    m_tallies = std::move(contents.tallies);
    m_all = std::move(contents.all);
    if (!m_sinceRestore.empty()) {
        for (const auto& [id, tally] : m_sinceRestore)
            m_tallies[id].add(tally);
        // The sum that came with the contents lacks the knocks just added.
        sumAgain();
    }
    m_merits = std::move(contents.merits);
    apply(m_merits, m_meritsSinceRestore);
    m_meritsUnread = {};
    m_practices = std::move(contents.practices);
    m_practicesSet = false;
    m_sittings = std::move(contents.sittings);
}

void RecordLedger::endRestore()
{
    m_sinceRestore = {};
    m_meritsSinceRestore = {};
}

void RecordLedger::merge(std::map<QString, RecordBatch::Merit>& into, const QString& practiceId,
                         RecordBatch::Merit change)
{
    // The earlier change comes first, since a reset cancels only what preceded it.
    into[practiceId] = into[practiceId].then(change);
}

void RecordLedger::apply(std::map<QString, qint64>& merits, const std::map<QString, RecordBatch::Merit>& changes)
{
    for (const auto& [id, change] : changes)
        merits[id] = change.onto(merits[id]);
}

} // namespace klb
