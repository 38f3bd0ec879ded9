#include "csvimport.h"

#include "messages.h"

#include <QList>
#include <QStringDecoder>

#include <algorithm>
#include <optional>

namespace klb {

namespace {

// The digits of a day count stay well inside qint64.
constexpr qsizetype maxCountDigits = 13;

bool digits(QByteArrayView text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// yyyy-M-d or yyyy/M/d (one separator throughout), months and days with or without their zero.
QDate dateOf(QByteArrayView text)
{
    if (text.size() < 8 || (text[4] != '-' && text[4] != '/'))
        return {};
    const char separator = text[4];
    const QByteArrayView rest = text.sliced(5);
    const qsizetype second = rest.indexOf(separator);
    if (second < 0)
        return {};
    const QByteArrayView year = text.first(4);
    const QByteArrayView month = rest.first(second);
    const QByteArrayView day = rest.sliced(second + 1);
    if (!digits(year) || !digits(month) || !digits(day) || month.size() > 2 || day.size() > 2)
        return {};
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
                if (at >= line.size())
                    return std::nullopt;
                if (line[at] == '"') {
                    if (at + 1 < line.size() && line[at + 1] == '"') {
                        field += '"';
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
        ++at; // the comma
    }
}

bool isHeader(const QList<QByteArray>& fields)
{
    if (fields.size() != 2)
        return false;
    return (fields[0].compare("date", Qt::CaseInsensitive) == 0 &&
            fields[1].compare("knocks", Qt::CaseInsensitive) == 0) ||
           (fields[0] == "日期" && fields[1] == "次数");
}

QString lineError(qsizetype line, const QString& what)
{
    return Messages::text(Message::csvLine).arg(line).arg(what);
}

} // namespace

CsvImport::Result CsvImport::read(const QByteArray& bytes, QDate today)
{
    if (bytes.size() > maxBytes)
        return {{}, Messages::text(Message::csvTooBig)};
    if (bytes.contains('\0'))
        return {{}, Messages::text(Message::csvBinary)};
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)QString(utf8.decode(bytes));
    if (utf8.hasError())
        return {{}, Messages::text(Message::csvNotUtf8)};

    QByteArrayView text(bytes);
    if (text.startsWith("\xEF\xBB\xBF"))
        text = text.sliced(3);

    Result result;
    const QDate earliest(1900, 1, 1);
    bool first = true;
    qsizetype number = 0;
    for (qsizetype start = 0; start < text.size();) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        QByteArrayView line = text.sliced(start, end - start);
        start = end + 1;
        ++number;
        if (line.endsWith('\r'))
            line.chop(1);
        // Blank lines anywhere, as editors and spreadsheets leave them.
        if (line.trimmed().isEmpty())
            continue;
        std::optional<QList<QByteArray>> fields = fieldsOf(line);
        // A spreadsheet may save empty cells after the two columns.
        while (fields && fields->size() > 2 && fields->last().isEmpty())
            fields->removeLast();
        if (std::exchange(first, false) && fields && isHeader(*fields))
            continue;
        if (!fields || fields->size() != 2)
            return {{}, lineError(number, Messages::text(Message::csvShape))};
        const QDate day = dateOf((*fields)[0]);
        QByteArrayView countText((*fields)[1]);
        const bool negative = countText.startsWith('-');
        if (negative)
            countText = countText.sliced(1);
        while (countText.size() > 1 && countText.front() == '0')
            countText = countText.sliced(1);
        if (!day.isValid() || !digits(countText))
            return {{}, lineError(number, Messages::text(Message::csvShape))};
        if (day > today)
            return {{}, lineError(number, Messages::text(Message::csvInFuture).arg(day.toString(Qt::ISODate)))};
        if (day < earliest)
            return {{}, lineError(number, Messages::text(Message::csvBefore1900).arg(day.toString(Qt::ISODate)))};
        const qint64 knocks = countText.size() > maxCountDigits ? maxPerDay + 1 : countText.toLongLong();
        if (negative && knocks != 0)
            return {{}, lineError(number, Messages::text(Message::csvNegative))};
        if (knocks > maxPerDay)
            return {{}, lineError(number, Messages::text(Message::csvTooMany).arg(maxPerDay))};
        qint64& kept = result.days[day];
        kept = std::max(kept, knocks);
    }
    return result;
}

} // namespace klb
