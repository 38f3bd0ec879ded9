/*
 * An in-memory PracticeRecord with one tally per practice id. add(), remove() and importDays()
 * change that map and then go through sum(), which rebuilds the total and emits changed(). A test
 * that writes to parts directly skips that step, so tally() stays as it was until one of these
 * calls runs.
 */
#pragma once

#include "practice.h"
#include "practicerecord.h"

#include <map>

namespace klb::test {

// A record whose practices are counted apart: tally() is their sum, as the real one's is.
class PartsRecord final : public PracticeRecord {
public:
    QDate day = QDate(2026, 12, 16);
    std::map<QString, RecordTally> parts;
    bool loaded = true;

    using PracticeRecord::addKnock;
    using PracticeRecord::importDays;
    void addKnock(const QString& practiceId) override { add(practiceId, day, 9, 1); }
    void add(const QString& id, QDate when, int hour, qint64 knocks)
    {
        parts[id].add(when, hour, knocks);
        sum();
    }
    // A practice deleted: its rows go with it.
    void remove(const QString& id)
    {
        parts.erase(id);
        sum();
    }

private:
    void sum()
    {
        // Rebuilt from nothing, so a removed practice drops out of the total.
        m_sum = {};
        for (const auto& [practice, tally] : parts)
            m_sum.add(tally);
        emit changed();
    }

public:
    const RecordTally& tally() const override { return m_sum; }
    const RecordTally& tallyOf(const QString& id) const override
    {
        // A shared empty tally gives an unknown id something to refer to without adding an entry
        // to parts.
        static const RecordTally none;
        const auto it = parts.find(id);
        return it == parts.end() ? none : it->second;
    }
    QDate today() const override { return day; }
    int currentHour() const override { return 9; }
    bool isLoaded() const override { return loaded; }
    StoreHealth health() const override { return StoreHealth::ok; }
    ErrorKind problem() const override { return ErrorKind::none; }
    QString filePath() const override { return QStringLiteral("/nowhere/practice-record.sqlite"); }
    // Into that practice's days, as the record takes a file's days.
    qint64 importDays(const std::map<QDate, qint64>& days, const QString& practiceId) override
    {
        // -1 means not loaded; an import that adds nothing returns 0.
        if (!loaded)
            return -1;
        qint64 added = 0;
        for (const auto& [when, count] : days) {
            // Only the shortfall is added: a day with 30 knocks and 50 in the file gains 20.
            const qint64 more = count - tallyOf(practiceId).on(when);
            if (more > 0) {
                // The days carry no hour, so -1 goes in its place.
                parts[practiceId].add(when, -1, more);
                added += more;
            }
        }
        sum();
        return added;
    }
    void clear() override {}
    void setAsideAndStartNew() override {}

private:
    RecordTally m_sum;
};

} // namespace klb::test
