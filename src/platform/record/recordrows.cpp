/*
 * Holds the SQL for the record's four tables: creating and upgrading them, reading them into
 * RecordContents and writing a RecordBatch back. Counts with a known hour live in knocks and those
 * without one in days, an hour of -1 standing for the latter in memory. Writes add differences to
 * the stored counts and merits, so applying the same batch twice would count it twice. Functions
 * report failure as false and open no transaction; a caller that wants all or nothing must wrap
 * them in one. Within a batch the order of steps matters, because later ones rely on rows made or
 * kept by earlier ones.
 */
#include "recordrows.h"

#include <sqlite3.h>

#include <algorithm>
#include <memory>

namespace klb {

namespace {

// Only the part after the table's name, so that a new file and the upgrade's temporary knocks_3
// get the same columns. The range check on hour is why counts without an hour need the days table.
constexpr const char* knocksTable =
    " (practice TEXT NOT NULL, day TEXT NOT NULL, hour INTEGER NOT NULL CHECK (hour BETWEEN 0 AND 23),"
    " count INTEGER NOT NULL, PRIMARY KEY (practice, day, hour)) WITHOUT ROWID;";
constexpr const char* daysTable =
    " (practice TEXT NOT NULL, day TEXT NOT NULL, count INTEGER NOT NULL, PRIMARY KEY (practice, day)) WITHOUT ROWID;";
// Since version 4, in the order they ended (rowid): the start in ms since the epoch, its length in seconds.
constexpr const char* sittingsTable =
    "CREATE TABLE sittings (start INTEGER NOT NULL, seconds INTEGER NOT NULL CHECK (seconds >= 0),"
    " knocks INTEGER NOT NULL CHECK (knocks > 0), practice TEXT NOT NULL);";

// Finalizes on every way out of a function, early returns included; a statement left open would
// keep the connection from closing.
struct Finalize {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using Statement = std::unique_ptr<sqlite3_stmt, Finalize>;

// Compiles only the first statement in sql, so several steps need a call each. Returns null on
// failure, which callers must test before binding.
Statement prepare(sqlite3* db, const char* sql)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) {
        sqlite3_finalize(stmt);
        return nullptr;
    }
    return Statement(stmt);
}

void bindText(sqlite3_stmt* stmt, int index, const QString& text)
{
    const QByteArray utf8 = text.toUtf8();
    // SQLITE_TRANSIENT makes SQLite take its own copy; utf8 is gone when this function returns,
    // before the statement is stepped.
    sqlite3_bind_text(stmt, index, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
}

QString columnText(sqlite3_stmt* stmt, int column)
{
    return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, column)),
                             sqlite3_column_bytes(stmt, column));
}

// Steps once and resets, for the next binding.
bool run(sqlite3_stmt* stmt)
{
    // Anything but SQLITE_DONE counts as failure, so this suits statements that return no rows.
    // The reset keeps the old bindings: a caller in a loop must bind again each parameter that
    // changes.
    const bool done = sqlite3_step(stmt) == SQLITE_DONE;
    sqlite3_reset(stmt);
    return done;
}

// Reads either table into the same tallies: with hourly set the columns are practice, day, hour,
// count, otherwise the hour is missing and count moves up to column 2. Counts are added to what
// contents already holds, so it should start out empty.
bool readKnocks(sqlite3* db, const char* sql, bool hourly, RecordContents* contents)
{
    const Statement stmt = prepare(db, sql);
    if (!stmt)
        return false;
    int rc;
    QByteArray lastText;
    QDate lastDay;
    QString lastPractice;
    RecordTally* tally = nullptr;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        const QString practice = columnText(stmt.get(), 0);
        // The map lookup is repeated only when the practice changes. The pointer stays good while
        // other tallies are inserted, since a std::map does not move its elements.
        if (!tally || practice != lastPractice) {
            lastPractice = practice;
            tally = &contents->tallies[practice];
        }
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 1));
        const int size = sqlite3_column_bytes(stmt.get(), 1);
        // Rows come in day order: parse each day once.
        if (lastText != QByteArrayView(text, size)) {
            lastText = QByteArray(text, size);
            lastDay = QDate::fromString(QString::fromLatin1(lastText), Qt::ISODate);
        }
        // A day that does not parse is skipped without failing the read.
        if (lastDay.isValid())
            tally->add(lastDay, hourly ? sqlite3_column_int(stmt.get(), 2) : -1,
                       sqlite3_column_int64(stmt.get(), hourly ? 3 : 2));
    }
    // The loop also ends on an error; only SQLITE_DONE means that every row was seen. On false,
    // contents may be partly filled.
    return rc == SQLITE_DONE;
}

bool readPractices(sqlite3* db, RecordContents* contents)
{
    const Statement stmt =
        prepare(db, "SELECT id, name, round_size, goal, merit FROM practices ORDER BY position, rowid");
    if (!stmt)
        return false;
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        Practice practice{columnText(stmt.get(), 0), columnText(stmt.get(), 1)};
        // Clamped as 64-bit before narrowing, so a huge stored number cannot wrap around in the
        // int: a round size of 5000000000 reads as 10000, and -7 as -1.
        practice.roundSize = int(std::clamp<qint64>(sqlite3_column_int64(stmt.get(), 2), -1, 10000));
        practice.dailyGoal = int(std::clamp<qint64>(sqlite3_column_int64(stmt.get(), 3), -1, 100000));
        // A NULL merit makes no entry in merits, which keeps it apart from a merit of 0; a
        // negative one reads as 0.
        if (sqlite3_column_type(stmt.get(), 4) != SQLITE_NULL)
            contents->merits[practice.id] = std::max<qint64>(0, sqlite3_column_int64(stmt.get(), 4));
        contents->practices.push_back(std::move(practice));
    }
    return rc == SQLITE_DONE;
}

bool readSittings(sqlite3* db, RecordContents* contents)
{
    // Rowids grow in the order sittings were inserted, so descending order gives the newest first
    // and the limit drops the oldest.
    const QByteArray sql = "SELECT start, seconds, knocks, practice FROM sittings ORDER BY rowid DESC LIMIT " +
                           QByteArray::number(Sitting::keptSittings);
    const Statement stmt = prepare(db, sql.constData());
    if (!stmt)
        return false;
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW)
        contents->sittings << SittingSummary{QDateTime::fromMSecsSinceEpoch(sqlite3_column_int64(stmt.get(), 0)),
                                             std::chrono::seconds(sqlite3_column_int64(stmt.get(), 1)),
                                             sqlite3_column_int64(stmt.get(), 2), columnText(stmt.get(), 3)};
    return rc == SQLITE_DONE;
}

// Adds each count to its row or makes the row: 5 stored and -1 in the batch leave 4. The daily
// statement numbers its count ?4 like the hourly one, so both share the binding code and only ?3
// differs.
bool writeKnocks(sqlite3* db, const RecordBatch::Knocks& knocks)
{
    if (knocks.empty())
        return true;
    const Statement hourly =
        prepare(db, "INSERT INTO knocks (practice, day, hour, count) VALUES (?1, ?2, ?3, ?4)"
                    " ON CONFLICT (practice, day, hour) DO UPDATE SET count = count + excluded.count");
    const Statement daily = prepare(db, "INSERT INTO days (practice, day, count) VALUES (?1, ?2, ?4)"
                                        " ON CONFLICT (practice, day) DO UPDATE SET count = count + excluded.count");
    if (!hourly || !daily)
        return false;
    for (const auto& [key, count] : knocks) {
        const auto& [practice, day, hour] = key;
        sqlite3_stmt* stmt = hour < 0 ? daily.get() : hourly.get();
        bindText(stmt, 1, practice);
        bindText(stmt, 2, day.toString(Qt::ISODate));
        if (hour >= 0)
            sqlite3_bind_int(stmt, 3, hour);
        sqlite3_bind_int64(stmt, 4, count);
        if (!run(stmt))
            return false;
    }
    return true;
}

// Practices not in the list leave the table (their rows go only when removed); one being joined into
// another keeps its row until its merit has moved.
bool writeList(sqlite3* db, const std::vector<Practice>& practices, const std::vector<RecordBatch::Join>& joined)
{
    const Statement upsert = prepare(
        db, "INSERT INTO practices (id, name, position, round_size, goal, merit) VALUES (?1, ?2, ?3, ?4, ?5,"
            " CASE WHEN ?1 = 'gongde' THEN NULL ELSE 0 END) ON CONFLICT (id) DO UPDATE SET name = excluded.name,"
            " position = excluded.position, round_size = excluded.round_size, goal = excluded.goal");
    // Marks every row as unlisted. The loop then gives listed ones their index, and whatever is
    // still negative at the end is deleted. With rows A, B, C and the list A, C, A gets 0, C gets
    // 1 and B goes, unless B is being joined, when the largest position saves it for join(). The
    // upsert leaves an existing merit alone.
    if (!upsert || sqlite3_exec(db, "UPDATE practices SET position = -1", nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    for (size_t i = 0; i < practices.size(); ++i) {
        bindText(upsert.get(), 1, practices[i].id);
        bindText(upsert.get(), 2, practices[i].name);
        sqlite3_bind_int64(upsert.get(), 3, qint64(i));
        sqlite3_bind_int(upsert.get(), 4, practices[i].roundSize);
        sqlite3_bind_int(upsert.get(), 5, practices[i].dailyGoal);
        if (!run(upsert.get()))
            return false;
    }
    const Statement keep = prepare(db, "UPDATE practices SET position = 2147483647 WHERE id = ?1 AND position < 0");
    if (!keep)
        return false;
    for (const RecordBatch::Join& join : joined) {
        bindText(keep.get(), 1, join.from);
        if (!run(keep.get()))
            return false;
    }
    return sqlite3_exec(db, "DELETE FROM practices WHERE position < 0", nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool writeMerits(sqlite3* db, const std::map<QString, RecordBatch::Merit>& merits)
{
    if (merits.empty())
        return true;
    // A stored 40 with an add of 3 becomes 43, or 3 when reset is set. An id without a row updates
    // nothing and still succeeds, which is why the list has to be written first.
    const Statement update = prepare(db, "UPDATE practices SET merit = CASE WHEN ?2 THEN 0 ELSE coalesce(merit, 0) END"
                                         " + ?3 WHERE id = ?1 AND id <> 'gongde'");
    if (!update)
        return false;
    for (const auto& [id, merit] : merits) {
        bindText(update.get(), 1, id);
        sqlite3_bind_int(update.get(), 2, merit.reset ? 1 : 0);
        sqlite3_bind_int64(update.get(), 3, merit.add);
        if (!run(update.get()))
            return false;
    }
    return true;
}

bool remove(sqlite3* db, const QString& id)
{
    // The tables are not linked by foreign keys, so each must be cleared by its own statement. A
    // practice with no rows in one of them is no error.
    for (const char* sql : {"DELETE FROM knocks WHERE practice = ?1", "DELETE FROM days WHERE practice = ?1",
                            "DELETE FROM sittings WHERE practice = ?1", "DELETE FROM practices WHERE id = ?1"}) {
        const Statement stmt = prepare(db, sql);
        if (!stmt)
            return false;
        bindText(stmt.get(), 1, id);
        if (!run(stmt.get()))
            return false;
    }
    return true;
}

// The first's rows and sittings relabelled the second's, its merit added to the second's, its row gone.
bool join(sqlite3* db, const RecordBatch::Join& join)
{
    // The target's row must exist before merit is added to it, and the source's rows go only after
    // they have been copied. Hours and days found under both ids are summed: 4 and 6 at the same
    // hour give 10. The WHERE in each SELECT also keeps SQLite from taking ON CONFLICT for a join
    // condition.
    const char* const steps[] = {
        "INSERT INTO practices (id, name, position, round_size, goal, merit) SELECT ?2, name, position,"
        " round_size, goal, 0 FROM practices WHERE id = ?1 ON CONFLICT (id) DO NOTHING",
        "UPDATE practices SET merit = coalesce(merit, 0) + ?3 * coalesce((SELECT merit FROM practices"
        " WHERE id = ?1), 0) WHERE id = ?2",
        "INSERT INTO knocks (practice, day, hour, count) SELECT ?2, day, hour, count FROM knocks WHERE practice = ?1"
        " ON CONFLICT (practice, day, hour) DO UPDATE SET count = count + excluded.count",
        "INSERT INTO days (practice, day, count) SELECT ?2, day, count FROM days WHERE practice = ?1"
        " ON CONFLICT (practice, day) DO UPDATE SET count = count + excluded.count",
        "UPDATE sittings SET practice = ?2 WHERE practice = ?1",
        "DELETE FROM knocks WHERE practice = ?1",
        "DELETE FROM days WHERE practice = ?1",
        "DELETE FROM practices WHERE id = ?1",
    };
    for (const char* sql : steps) {
        const Statement stmt = prepare(db, sql);
        if (!stmt)
            return false;
        bindText(stmt.get(), 1, join.from);
        // The steps use one, two or three parameters, and binding an index a statement does not
        // have is an error in SQLite. ?3 is 1 or 0 and so carries the merit over or leaves it
        // behind.
        if (sqlite3_bind_parameter_count(stmt.get()) >= 2)
            bindText(stmt.get(), 2, join.into);
        if (sqlite3_bind_parameter_count(stmt.get()) >= 3)
            sqlite3_bind_int(stmt.get(), 3, join.merit ? 1 : 0);
        if (!run(stmt.get()))
            return false;
    }
    return true;
}

} // namespace

// The full layout for a new file, with the first practice already listed. Setting the schema
// version is left to the caller.
QByteArray RecordRows::createStatements()
{
    return QByteArray("CREATE TABLE knocks") + knocksTable + "CREATE TABLE days" + daysTable + practicesStatements() +
           sittingsTable;
}

QByteArray RecordRows::practicesStatements()
{
    // The first row names no merit, so it stays NULL, while round_size and goal take their default
    // of -1.
    return "CREATE TABLE practices (id TEXT NOT NULL PRIMARY KEY, name TEXT NOT NULL, position INTEGER NOT NULL,"
           " round_size INTEGER NOT NULL DEFAULT -1, goal INTEGER NOT NULL DEFAULT -1, merit INTEGER);"
           "INSERT INTO practices (id, name, position) VALUES ('gongde', '" +
           Practice::firstName.toUtf8() + "', 0);";
}

// Gives the statements without BEGIN or COMMIT; RecordMigration puts them in its transaction. From
// 1 or 2 the tables are rebuilt with a practice column and practices is added; from 3 only
// sittings is new.
QByteArray RecordRows::upgradeStatements(qint64 from)
{
    QByteArray steps;
    if (from < 3) {
        // Every row so far is 功德's. SQLite cannot change a primary key in place: new tables, then renamed.
        steps += QByteArray("CREATE TABLE knocks_3") + knocksTable +
                 "INSERT INTO knocks_3 SELECT 'gongde', day, hour, count FROM knocks;"
                 "DROP TABLE knocks; ALTER TABLE knocks_3 RENAME TO knocks;";
        // Version 1 has no days table to copy from, so it gets an empty one.
        if (from >= 2)
            steps += QByteArray("CREATE TABLE days_3") + daysTable +
                     "INSERT INTO days_3 SELECT 'gongde', day, count FROM days;"
                     "DROP TABLE days; ALTER TABLE days_3 RENAME TO days;";
        else
            steps += QByteArray("CREATE TABLE days") + daysTable;
        // The practices table and its first row, as a new file has them.
        steps += practicesStatements();
    }
    // 4: the sittings, until then in a file of their own (which the caller reads into it).
    return steps + sittingsTable;
}

// The order given becomes the rowid order, which readSittings and the trim below take as age; a
// list with the newest first would lose the wrong ones.
bool RecordRows::keepSittings(sqlite3* db, const QList<SittingSummary>& oldestFirst)
{
    if (oldestFirst.isEmpty())
        return true;
    const Statement insert =
        prepare(db, "INSERT INTO sittings (start, seconds, knocks, practice) VALUES (?1, ?2, ?3, ?4)");
    if (!insert)
        return false;
    for (const SittingSummary& sitting : oldestFirst) {
        sqlite3_bind_int64(insert.get(), 1, sitting.start.toMSecsSinceEpoch());
        // Raised to the least the table's CHECKs accept; otherwise one odd sitting would fail the
        // insert, and with it the whole batch or upgrade.
        sqlite3_bind_int64(insert.get(), 2, std::max<qint64>(0, sitting.length.count()));
        sqlite3_bind_int64(insert.get(), 3, std::max<qint64>(1, sitting.knocks));
        bindText(insert.get(), 4, sitting.practiceId);
        if (!run(insert.get()))
            return false;
    }
    // The newest are kept, as many as are shown.
    const QByteArray trim = "DELETE FROM sittings WHERE rowid < (SELECT rowid FROM sittings ORDER BY rowid DESC"
                            " LIMIT 1 OFFSET " +
                            QByteArray::number(Sitting::keptSittings - 1) + ")";
    // Were three kept, rowids 1 to 5 would give 3 from the subquery, and 1 and 2 would go. With
    // fewer rows than are kept it yields NULL, the comparison is never true and nothing is
    // deleted.
    return sqlite3_exec(db, trim.constData(), nullptr, nullptr, nullptr) == SQLITE_OK;
}

bool RecordRows::read(sqlite3* db, RecordContents* contents)
{
    // Both tables feed the same tallies, so a day can have counts with hours and others without.
    if (!readKnocks(db, "SELECT practice, day, hour, count FROM knocks", true, contents) ||
        !readKnocks(db, "SELECT practice, day, count FROM days", false, contents) || !readPractices(db, contents) ||
        !readSittings(db, contents))
        return false;
    // One practice's tally is the sum itself (RecordLedger::all).
    if (contents->tallies.size() > 1) {
        for (const auto& [id, tally] : contents->tallies)
            contents->all.add(tally);
    }
    return true;
}

// Applies a whole batch, stopping at the first failure with the earlier steps already done;
// undoing them is up to the caller's transaction.
bool RecordRows::write(sqlite3* db, const RecordBatch& batch)
{
    // Before the batch's own knocks, so that those counted after the clear survive it. Practices,
    // merits and sittings are left as they are.
    if (batch.clear && sqlite3_exec(db, "DELETE FROM knocks; DELETE FROM days", nullptr, nullptr, nullptr) != SQLITE_OK)
        return false;
    for (const QString& id : batch.removed) {
        if (!remove(db, id))
            return false;
    }
    // The list before the merits: a practice added and knocked in one batch has its row first.
    if (!(!batch.practices || writeList(db, *batch.practices, batch.joined)) || !writeKnocks(db, batch.knocks) ||
        !writeMerits(db, batch.merits) || !keepSittings(db, batch.sittings))
        return false;
    // Last: what this batch wrote of the first practice moves with the rest.
    return std::all_of(batch.joined.begin(), batch.joined.end(),
                       [db](const RecordBatch::Join& step) { return join(db, step); });
}

} // namespace klb
