/*
 * Turns the bytes of a CSV file into a knock count for each day, all or nothing: the first failed
 * check returns an error and no days. Checks on the whole file come first, then the text is split
 * into lines and each is validated in turn. The lines are views into the caller's bytes, not
 * copies.
 */
#include "csvimport.h"

#include <QList>
#include <QStringDecoder>

#include <algorithm>

namespace klb {

namespace {

bool digits(QByteArrayView text)
{
    // all_of is true for an empty range, so emptiness is tested apart.
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// yyyy-MM-dd exactly, as the export writes it.
QDate dateOf(QByteArrayView text)
{
    if (text.size() != 10 || text[4] != '-' || text[7] != '-' || !digits(text.first(4)) || !digits(text.sliced(5, 2)) ||
        !digits(text.sliced(8, 2)))
        return {};
    // A date such as 2026-02-30 passes the checks of form but comes out invalid, which read()
    // tests for.
    return QDate(text.first(4).toInt(), text.sliced(5, 2).toInt(), text.sliced(8, 2).toInt());
}

QString lineError(qsizetype line, const QString& what)
{
    return QStringLiteral("第 %1 行：%2").arg(line).arg(what);
}

} // namespace

CsvImport::Result CsvImport::read(const QByteArray& bytes, QDate today)
{
    if (bytes.size() > maxBytes)
        return {{}, QStringLiteral("文件超过 10 MiB，不是导出的记录")};
    if (bytes.contains('\0'))
        return {{}, QStringLiteral("这是二进制文件，不是 CSV")};
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)QString(utf8.decode(bytes));
    if (utf8.hasError())
        return {{}, QStringLiteral("文件不是 UTF-8 文本")};

    QByteArrayView text(bytes);
    if (text.startsWith("\xEF\xBB\xBF"))
        text = text.sliced(3);
    QList<QByteArrayView> lines;
    // With <=, a final newline yields one more, empty line, which the trimming below removes.
    for (qsizetype start = 0; start <= text.size();) {
        qsizetype end = text.indexOf('\n', start);
        if (end < 0)
            end = text.size();
        QByteArrayView line = text.sliced(start, end - start);
        if (line.endsWith('\r'))
            line.chop(1);
        lines << line;
        start = end + 1;
    }
    // Blank lines at the end, as an editor leaves them.
    while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
        lines.removeLast();

    Result result;
    const QDate earliest(1900, 1, 1);
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QByteArrayView line = lines[i];
        const qsizetype number = i + 1;
        if (i == 0 && line.trimmed().compare("date,knocks", Qt::CaseInsensitive) == 0)
            continue;
        const qsizetype comma = line.indexOf(',');
        const QByteArrayView dayText = comma < 0 ? line : line.first(comma).trimmed();
        // Without a comma the count stays empty and fails digits(), as does "108,5" from a third
        // column.
        QByteArrayView countText = comma < 0 ? QByteArrayView() : line.sliced(comma + 1).trimmed();
        const bool negative = countText.startsWith('-');
        if (negative)
            countText = countText.sliced(1);
        // Leading zeros go first so that the length below reflects the size of the number:
        // "0000000108" becomes "108", and "000" keeps one zero.
        while (countText.size() > 1 && countText.front() == '0')
            countText = countText.sliced(1);
        const QDate day = dateOf(dayText);
        if (!day.isValid() || !digits(countText))
            return {{}, lineError(number, QStringLiteral("应为“日期,次数”，如 2026-12-17,108"))};
        if (day > today)
            return {{}, lineError(number, QStringLiteral("%1 在今天之后").arg(day.toString(Qt::ISODate)))};
        if (day < earliest)
            return {{}, lineError(number, QStringLiteral("%1 早于 1900 年").arg(day.toString(Qt::ISODate)))};
        // Seven digits at most keeps the number far from any overflow.
        const qint64 knocks = countText.size() > 7 ? maxPerDay + 1 : countText.toLongLong();
        // "-0" is accepted as 0.
        if (negative && knocks != 0)
            return {{}, lineError(number, QStringLiteral("次数不能是负数"))};
        if (knocks > maxPerDay)
            return {{}, lineError(number, QStringLiteral("一天超过 1000000 次"))};
        // A day listed twice keeps its larger count, not the sum: 5 and then 3 gives 5.
        qint64& kept = result.days[day];
        kept = std::max(kept, knocks);
    }
    return result;
}

} // namespace klb
