/*
 * Turns one computer's counts into JSON and back, and refuses the whole input when a checked value
 * is bad. Writing goes from SyncFile::toJson() through practiceJson() for each practice. Reading
 * starts in fromJson(), which settles size, syntax and format first and then lets a single Reader
 * walk the fields. A bad value does not stop the Reader: it clears the shared ok flag, which
 * fromJson() looks at once everything is read. The functions at the end tell the file names and
 * machine ids of this scheme from others.
 */
#include "syncfile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace klb {

namespace {

// Counts past this are not a person's knocks: the file is damaged.
constexpr double maxCount = 9.0e15;

// Reads fields with one sticky flag: ok starts true, a bad value clears it and nothing sets it
// again. The methods still return something usable after a failure, so callers need no check of
// their own, but what they built counts only if ok is still true at the end.
struct Reader {
    bool ok = true;

    qint64 count(const QJsonValue& value)
    {
        // A missing field is no damage: it reads as 0, so a file without a newer or optional field
        // still loads.
        if (value.isUndefined() || value.isNull())
            return 0;
        const double number = value.toDouble(-1);
        // Strings and other non-numbers have become -1 by now. So "7", -1 and 2.5 all fail, while
        // 7 and 7.0 pass. The upper limit lies below 2^53, so a whole number that passes is held
        // exactly by a double and the cast to qint64 loses nothing.
        if (!value.isDouble() || number < 0 || number > maxCount || std::floor(number) != number) {
            ok = false;
            return 0;
        }
        return qint64(number);
    }

    QString text(const QJsonValue& value)
    {
        if (value.isUndefined() || value.isNull())
            return {};
        if (!value.isString())
            ok = false;
        return value.toString();
    }

    // Takes the whole practice object, as "days" and "hours" lie directly in it beside the id and
    // name.
    RecordTally knocks(const QJsonObject& practice)
    {
        RecordTally tally;
        const QJsonObject days = practice.value(QLatin1String("days")).toObject();
        for (auto it = days.begin(); it != days.end(); ++it) {
            const QDate day = QDate::fromString(it.key(), Qt::ISODate);
            // An invalid date must not become a key of the map, so the entry is skipped as well as
            // marked.
            if (!day.isValid()) {
                ok = false;
                continue;
            }
            tally.days[day] = count(it.value());
        }
        const QJsonArray hours = practice.value(QLatin1String("hours")).toArray();
        if (hours.size() > qsizetype(tally.hours.size()))
            ok = false;
        // Bounded by both sizes: a short list leaves the remaining hours as they were, and one
        // that is too long, already marked as damage, cannot write past the array.
        for (qsizetype h = 0; h < hours.size() && h < qsizetype(tally.hours.size()); ++h)
            tally.hours[std::size_t(h)] = count(hours.at(h));
        return tally;
    }

    SyncReset reset(const QJsonObject& object)
    {
        SyncReset reset;
        reset.counter = count(object.value(QLatin1String("counter")));
        reset.wallMs = count(object.value(QLatin1String("time")));
        const QJsonObject seen = object.value(QLatin1String("seen")).toObject();
        for (auto it = seen.begin(); it != seen.end(); ++it)
            reset.seen[it.key()] = count(it.value());
        return reset;
    }

    // Total has to be read before takenBack, whose places are checked against it.
    SyncPractice practice(const QJsonObject& object)
    {
        SyncPractice p;
        p.id = text(object.value(QLatin1String("id")));
        p.name = text(object.value(QLatin1String("name")));
        p.renamedMs = count(object.value(QLatin1String("renamed")));
        p.renameCounter = count(object.value(QLatin1String("renameCounter")));
        p.createdMs = count(object.value(QLatin1String("created")));
        p.deleted = object.value(QLatin1String("deleted")).toBool(false);
        p.deleteCounter = count(object.value(QLatin1String("deleteCounter")));
        p.sameAs = text(object.value(QLatin1String("sameAs")));
        p.knocks = knocks(object);
        p.total = count(object.value(QLatin1String("total")));
        const QJsonArray takenBack = object.value(QLatin1String("takenBack")).toArray();
        for (const QJsonValue value : takenBack) {
            const qint64 place = count(value);
            // Each a knock of total's, once, in order.
            if (place < 1 || place > p.total || (!p.takenBack.empty() && place <= p.takenBack.back()))
                ok = false;
            p.takenBack.push_back(place);
        }
        const QJsonArray resets = object.value(QLatin1String("resets")).toArray();
        for (const QJsonValue value : resets) {
            if (!value.isObject())
                ok = false;
            p.resets.push_back(reset(value.toObject()));
        }
        if (p.id.isEmpty())
            ok = false;
        return p;
    }
};

// The counterpart of Reader::practice(): a key renamed or added here must change there too, since
// a key the reader does not find quietly reads as 0 or empty.
QJsonObject practiceJson(const SyncPractice& p)
{
    QJsonObject days;
    for (const auto& [day, knocks] : p.knocks.days) {
        // Days without knocks are left out to keep the file small; a reader finds no entry for
        // them.
        if (knocks != 0)
            days.insert(day.toString(Qt::ISODate), double(knocks));
    }
    QJsonArray hours;
    for (const qint64 knocks : p.knocks.hours)
        hours.append(double(knocks));
    QJsonArray resets;
    for (const SyncReset& reset : p.resets) {
        QJsonObject seen;
        for (const auto& [machine, total] : reset.seen)
            seen.insert(machine, double(total));
        resets.append(QJsonObject{{QStringLiteral("counter"), double(reset.counter)},
                                  {QStringLiteral("time"), double(reset.wallMs)},
                                  {QStringLiteral("seen"), seen}});
    }
    QJsonArray takenBack;
    for (const qint64 place : p.takenBack)
        takenBack.append(double(place));
    QJsonObject object{{QStringLiteral("id"), p.id},
                       {QStringLiteral("name"), p.name},
                       {QStringLiteral("renamed"), double(p.renamedMs)},
                       {QStringLiteral("renameCounter"), double(p.renameCounter)},
                       {QStringLiteral("created"), double(p.createdMs)},
                       {QStringLiteral("deleted"), p.deleted},
                       {QStringLiteral("deleteCounter"), double(p.deleteCounter)},
                       {QStringLiteral("total"), double(p.total)},
                       {QStringLiteral("days"), days},
                       {QStringLiteral("hours"), hours},
                       {QStringLiteral("resets"), resets}};
    // Both optional keys are written only when they hold something, as their absence reads back as
    // empty.
    if (!p.sameAs.isEmpty())
        object.insert(QStringLiteral("sameAs"), p.sameAs);
    if (!takenBack.isEmpty())
        object.insert(QStringLiteral("takenBack"), takenBack);
    return object;
}

} // namespace

// Counts by binary search, so takenBack must be sorted. With {2, 4, 7}, upTo 4 gives 2, upTo 3
// gives 1 and upTo 0 gives 0.
qint64 SyncPractice::takenBackUpTo(qint64 upTo) const
{
    return std::upper_bound(takenBack.begin(), takenBack.end(), upTo) - takenBack.begin();
}

// Returns null for an unknown id. The pointer leads into practices, so adding to that vector may
// leave it dangling.
const SyncPractice* SyncFile::find(const QString& id) const
{
    for (const SyncPractice& p : practices) {
        if (p.id == id)
            return &p;
    }
    return nullptr;
}

SyncPractice* SyncFile::find(const QString& id)
{
    // as_const picks the const overload; without it this would call itself forever. Casting the
    // const away is allowed because this object is not const here.
    return const_cast<SyncPractice*>(std::as_const(*this).find(id));
}

QByteArray SyncFile::toJson() const
{
    QJsonArray list;
    for (const SyncPractice& p : practices)
        list.append(practiceJson(p));
    const QJsonObject root{{QStringLiteral("app"), QStringLiteral("koulingban")},
                           {QStringLiteral("format"), format},
                           {QStringLiteral("machine"), machine},
                           {QStringLiteral("machineName"), machineName},
                           {QStringLiteral("changed"), double(changedMs)},
                           {QStringLiteral("practices"), list}};
    return QJsonDocument(root).toJson(QJsonDocument::Compact) + '\n';
}

std::optional<SyncFile> SyncFile::fromJson(const QByteArray& bytes, ErrorKind* why)
{
    const auto fail = [why](ErrorKind kind) -> std::optional<SyncFile> {
        if (why != nullptr)
            *why = kind;
        return std::nullopt;
    };
    // Checked before parsing, so that an oversized file costs no parsing time or memory.
    if (bytes.size() > maxBytes)
        return fail(ErrorKind::tooBig);
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return fail(ErrorKind::damaged);
    const QJsonObject root = document.object();
    const QJsonValue version = root.value(QLatin1String("format"));
    if (!version.isDouble() || version.toDouble() < 1)
        return fail(ErrorKind::damaged);
    // Decided before other fields are read: a newer layout might fail the checks below and be
    // called damaged, when a newer program could read it. A format of 0 is damaged, 1 is read, 2
    // is newer.
    if (version.toDouble() > format)
        return fail(ErrorKind::newerVersion);
    Reader reader;
    SyncFile file;
    file.machine = reader.text(root.value(QLatin1String("machine")));
    file.machineName = reader.text(root.value(QLatin1String("machineName")));
    file.changedMs = reader.count(root.value(QLatin1String("changed")));
    const QJsonValue list = root.value(QLatin1String("practices"));
    if (!list.isArray())
        reader.ok = false;
    const QJsonArray entries = list.toArray();
    for (const QJsonValue value : entries) {
        if (!value.isObject())
            reader.ok = false;
        file.practices.push_back(reader.practice(value.toObject()));
    }
    // One bad value refuses the whole file, so no half-read counts get out. A missing machine was
    // read as empty text and fails here, since an id needs at least one character.
    if (!reader.ok || !isMachineId(file.machine))
        return fail(ErrorKind::damaged);
    if (why != nullptr)
        *why = ErrorKind::none;
    return file;
}

QString SyncFile::fileName(const QString& machine)
{
    return QStringLiteral("koulingban-%1.json").arg(machine);
}

// Looks at the two ends of the name alone, so conflict copies pass as well; ask
// isConflictCopyName() to tell them apart.
bool SyncFile::isSyncFileName(const QString& name)
{
    return name.startsWith(QLatin1String("koulingban-")) && name.endsWith(QLatin1String(".json"));
}

bool SyncFile::isConflictCopyName(const QString& name)
{
    return isSyncFileName(name) &&
           (name.contains(QLatin1String(".sync-conflict-")) || name.contains(QLatin1String("conflicted copy")));
}

// The allowed characters include neither a dot nor a space, so fileName() of a valid id cannot be
// mistaken for a conflict copy.
bool SyncFile::isMachineId(const QString& id)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_-]{1,64}$"));
    return pattern.match(id).hasMatch();
}

} // namespace klb
