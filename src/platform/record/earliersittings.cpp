/*
 * Turns a JSON list of sittings, newest first, into summaries that run oldest first. read fetches
 * the bytes within a size limit and reports trouble on the console, while decode parses them and
 * checks each entry. A bad entry is skipped without spoiling the others.
 */
#include "earliersittings.h"

#include "boundedfile.h"
#include "console.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace klb {

QString EarlierSittings::pathBeside(const QString& recordPath)
{
    return QFileInfo(recordPath).absolutePath() + QStringLiteral("/sittings.json");
}

QList<SittingSummary> EarlierSittings::read(const QString& path)
{
    const BoundedFile::Read read = BoundedFile::read(path, maxBytes);
    if (read.absent)
        return {};
    if (!read.error.isEmpty()) {
        Console::line(QStringLiteral("practice record: cannot read the earlier sittings, %1: %2; left as it is")
                          .arg(path, read.error));
        return {};
    }
    bool readable = true;
    QList<SittingSummary> sittings = decode(read.bytes, &readable);
    if (!readable)
        Console::line(QStringLiteral("practice record: %1 is not a list of sittings; left as it is").arg(path));
    // Reversed only after decode has stopped at its maximum, so a list that is too long loses its
    // oldest sittings.
    std::reverse(sittings.begin(), sittings.end());
    return sittings;
}

QList<SittingSummary> EarlierSittings::decode(const QByteArray& bytes, bool* readable)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (readable)
        *readable = error.error == QJsonParseError::NoError && document.isArray();
    QList<SittingSummary> sittings;
    // Whole numbers a double holds exactly, and none below 0.
    const auto count = [](const QJsonValue& value) -> qint64 {
        // This is 2 to the power 53, beyond which doubles skip whole numbers. The range is tested
        // before the cast, which is undefined for a double too big for qint64. 12.5 casts to 12,
        // differs, and gives -1.
        constexpr double most = 9007199254740992.0;
        const double n = value.toDouble(-1);
        return value.isDouble() && n >= 0 && n <= most && n == double(qint64(n)) ? qint64(n) : -1;
    };
    const QJsonArray entries = document.array();
    for (const QJsonValue entry : entries) {
        // Counts accepted entries only, so bad ones take no place.
        if (sittings.size() >= Sitting::keptSittings)
            break;
        const QJsonObject sitting = entry.toObject();
        const QDateTime start = QDateTime::fromString(sitting.value(QStringLiteral("start")).toString(), Qt::ISODate);
        const qint64 seconds = count(sitting.value(QStringLiteral("seconds")));
        const qint64 knocks = count(sitting.value(QStringLiteral("knocks")));
        const QString practice = sitting.value(QStringLiteral("practice")).toString();
        // Zero seconds are allowed, zero knocks are not.
        if (!start.isValid() || seconds < 0 || knocks < 1 || practice.isEmpty() || practice.size() > 64)
            continue;
        sittings << SittingSummary{start, std::chrono::seconds(seconds), knocks, practice};
    }
    return sittings;
}

} // namespace klb
