/*
 * Reads day counts from CSV lines of date,knocks or date,practice,knocks, and gives up at the
 * first line it cannot take, so a result holds either the whole file or just an error. read first
 * checks the bytes as a whole, then goes line by line: fieldsOf splits a line, the first line that
 * is not blank may be a header, and the name, the date and the count are checked in turn. A day
 * met twice keeps its larger count, not the sum.
 */
#include "csvimport.h"

#include "messages.h"
#include "practicebook.h"

#include <QList>
#include <QStringDecoder>

#include <algorithm>
#include <optional>

namespace klb {

namespace {

// The digits of a day count stay well inside qint64.
constexpr qsizetype maxCountDigits = 13;

// Stricter than toInt(), which would also take a sign or blanks around the number; an empty text
// is refused.
bool digits(QByteArrayView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// yyyy-M-d or yyyy/M/d (one separator throughout), months and days with or without their zero.
QDate dateOf(QByteArrayView text)
{
    // The shortest date, 2024-1-5, has 8 characters; the check also keeps text[4] and the slice
    // after it in range.
    if (text.size() < 8 || (text[4] != '-' && text[4] != '/'))
        return {};
    const char separator = text[4];
    const QByteArrayView rest = text.sliced(5);
    // Looking for the same separator refuses 2024-1/5, and 2024-1-5-6 fails later, as "5-6" is not
    // all digits.
    const qsizetype second = rest.indexOf(separator);
    if (second < 0)
        return {};
    const QByteArrayView year = text.first(4);
    const QByteArrayView month = rest.first(second);
    const QByteArrayView day = rest.sliced(second + 1);
    if (!digits(year) || !digits(month) || !digits(day) || month.size() > 2 || day.size() > 2)
        return {};
    // A day that does not exist, such as 2023-2-30, gives an invalid QDate, which read() refuses.
    return QDate(year.toInt(), month.toInt(), day.toInt());
}

// One line's fields, each trimmed, a quoted one unquoted ("" inside is one quote);
// nullopt for a quote left open or text after a closing quote.
std::optional<QList<QByteArray>> fieldsOf(QByteArrayView line)
{
    QList<QByteArray> fields;
    qsizetype at = 0;
    while (true) {
        while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
            ++at;
        QByteArray field;
        if (at < line.size() && line[at] == '"') {
            for (++at;; ++at) {
                // Lines are split before their quotes are read, so a quoted field cannot run over
                // a line break: it ends here as left open.
                if (at >= line.size())
                    return std::nullopt;
                if (line[at] == '"') {
                    if (at + 1 < line.size() && line[at + 1] == '"') {
                        field += '"';
                        // Steps over one quote of the pair, the loop over the other: "a""b"
                        // becomes a"b.
                        ++at;
                        continue;
                    }
                    ++at;
                    break;
                }
                field += line[at];
            }
            while (at < line.size() && (line[at] == ' ' || line[at] == '\t'))
                ++at;
            if (at < line.size() && line[at] != ',')
                return std::nullopt;
            field = field.trimmed();
        } else {
            const qsizetype comma = line.indexOf(',', at);
            const qsizetype end = comma < 0 ? line.size() : comma;
            field = line.sliced(at, end - at).trimmed().toByteArray();
            at = end;
        }
        fields << field;
        if (at >= line.size())
            return fields;
        // After a comma at the very end, the next round adds one empty field: "a," has two.
        ++at; // the comma
    }
}

bool isHeader(const QList<QByteArray>& fields)
{
    const auto is = [](const QByteArray& field, const char* english, const char* chinese) {
        return field.compare(english, Qt::CaseInsensitive) == 0 || field == chinese;
    };
    if (fields.size() == 2)
        return is(fields[0], "date", "日期") && is(fields[1], "knocks", "次数");
    return fields.size() == 3 && is(fields[0], "date", "日期") && is(fields[1], "practice", "功课") &&
           is(fields[2], "knocks", "次数");
}

// A name as a practice's must be: 1–20 characters, none of them a control, blanks around dropped.
bool plausibleName(const QString& name)
{
    // A fresh book, not the user's, so a name the user already has is no clash here.
    const PracticeBook none;
    const PracticeNameProblem problem = none.checkName(name, Practice::firstId);
    return problem == PracticeNameProblem::none;
}

CsvImport::Result failure(const QString& error)
{
    CsvImport::Result result;
    result.error = error;
    return result;
}

QString lineError(qsizetype line, const QString& what)
{
    // what goes in last, so a "%1" within it is not taken for a place to fill.
    return Messages::text(Message::csvLine).arg(line).arg(what);
}

} // namespace

CsvImport::Result CsvImport::read(const QByteArray& bytes, QDate today)
{
    if (bytes.size() > maxBytes)
        return failure(Messages::text(Message::csvTooBig));
    // NUL is valid UTF-8, so the decoding below would let it through.
    if (bytes.contains('\0'))
        return failure(Messages::text(Message::csvBinary));
    // Turning the result into a QString is what runs the decoder; only then does hasError() mean
    // something. Stateless makes a character cut off at the end an error.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)QString(utf8.decode(bytes));
    if (utf8.hasError())
        return failure(Messages::text(Message::csvNotUtf8));

    QByteArrayView text(bytes);
    // Left in place, the byte order mark would stick to the first field, and neither a header nor
    // a date would be recognised.
    if (text.startsWith("\xEF\xBB\xBF"))
        text = text.sliced(3);

    Result result;
    const QDate earliest(1900, 1, 1);
    bool first = true;
    qsizetype number = 0;
    // Of the first line that is not a header: every line has as many.
    qsizetype columns = 0;
    // Each name's comparable form, to the spelling first met.
    std::map<QString, QString> spelt;
    for (qsizetype start = 0; start < text.size();) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        QByteArrayView line = text.sliced(start, end - start);
        start = end + 1;
        // Blank lines count too, so the number in an error matches the one an editor shows.
        ++number;
        if (line.endsWith('\r'))
            line.chop(1);
        // Blank lines anywhere, as editors and spreadsheets leave them.
        if (line.trimmed().isEmpty())
            continue;
        // Until the columns are known, empty cells are dropped down to two fields: "2024-1-5,3,,"
        // has two columns.
        std::optional<QList<QByteArray>> fields = fieldsOf(line);
        // A spreadsheet may save empty cells after the columns.
        while (fields && fields->size() > std::max<qsizetype>(2, columns) && fields->last().isEmpty())
            fields->removeLast();
        if (std::exchange(first, false) && fields && isHeader(*fields)) {
            columns = fields->size();
            continue;
        }
        if (columns == 0 && fields && (fields->size() == 2 || fields->size() == 3))
            columns = fields->size();
        const QString shape = Messages::text(columns == 3 ? Message::csvShapeNamed : Message::csvShape);
        if (!fields || fields->size() != columns || columns == 0)
            return failure(lineError(number, shape));
        std::map<QDate, qint64>* days = &result.days;
        if (columns == 3) {
            // Taking the name out leaves the date at 0 and the count at 1, as in the layout
            // without names.
            const QString name = PracticeBook::trimmedName(QString::fromUtf8(fields->takeAt(1)));
            if (!plausibleName(name))
                return failure(lineError(number, Messages::text(Message::csvPracticeName)));
            // A name differing only in ways comparable() ignores adds to the days of the spelling
            // met first.
            const auto [at, isNew] = spelt.try_emplace(PracticeBook::comparable(name), name);
            if (isNew) {
                if (spelt.size() > size_t(Practice::maxCount))
                    return failure(Messages::text(Message::csvTooManyPractices).arg(Practice::maxCount));
                result.names << name;
            }
            days = &result.practices[at->second];
        }
        const QDate day = dateOf((*fields)[0]);
        QByteArrayView countText((*fields)[1]);
        const bool negative = countText.startsWith('-');
        if (negative)
            countText = countText.sliced(1);
        // Without leading zeros the length tells the size; one digit stays, so "000" becomes "0".
        while (countText.size() > 1 && countText.front() == '0')
            countText = countText.sliced(1);
        if (!day.isValid() || !digits(countText))
            return failure(lineError(number, shape));
        if (day > today)
            return failure(lineError(number, Messages::text(Message::csvInFuture).arg(day.toString(Qt::ISODate))));
        if (day < earliest)
            return failure(lineError(number, Messages::text(Message::csvBefore1900).arg(day.toString(Qt::ISODate))));
        // Longer numbers are not converted: toLongLong() gives 0 on overflow, which would pass as
        // a count. One above the limit stands for them.
        const qint64 knocks = countText.size() > maxCountDigits ? maxPerDay + 1 : countText.toLongLong();
        // "-0" passes as 0.
        if (negative && knocks != 0)
            return failure(lineError(number, Messages::text(Message::csvNegative)));
        if (knocks > maxPerDay)
            return failure(lineError(number, Messages::text(Message::csvTooMany).arg(maxPerDay)));
        // A new day starts at 0, so a line with 0 knocks still leaves an entry for its day.
        qint64& kept = (*days)[day];
        kept = std::max(kept, knocks);
    }
    result.named = columns == 3;
    return result;
}

} // namespace klb
