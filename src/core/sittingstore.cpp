/*
 * Writes sittings as a compact JSON array and reads them back. Encoding takes the list as it
 * comes, in the order given, while decoding checks each entry by itself, so a bad one is dropped
 * and the others keep their order. The four key names are spelled out on both sides and have to
 * change together.
 */
#include "sittingstore.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace klb {

QByteArray SittingStore::encode(const QList<SittingSummary>& sittings)
{
    QJsonArray list;
    for (const SittingSummary& sitting : sittings)
        list.append(QJsonObject{
            {QStringLiteral("start"), sitting.start.toString(Qt::ISODate)},
            {QStringLiteral("seconds"), qint64(sitting.length.count())},
            {QStringLiteral("knocks"), sitting.knocks},
            {QStringLiteral("practice"), sitting.practiceId},
        });
    return QJsonDocument(list).toJson(QJsonDocument::Compact);
}

// readable may be null. It speaks for the document as a whole: an empty array sets it true,
// dropped entries leave it true, and empty bytes fail to parse and set it false.
QList<SittingSummary> SittingStore::decode(const QByteArray& bytes, bool* readable)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (readable)
        *readable = error.error == QJsonParseError::NoError && document.isArray();
    QList<SittingSummary> sittings;
    // Whole numbers a double holds exactly, and none below 0.
    const auto count = [](const QJsonValue& value) -> qint64 {
        constexpr double most = 9007199254740992.0;
        const double n = value.toDouble(-1);
        // The range is tested before the cast, as converting a double too large for qint64 is
        // undefined. 2.5 casts to 2, differs and gives -1, as do a missing key and a string.
        return value.isDouble() && n >= 0 && n <= most && n == double(qint64(n)) ? qint64(n) : -1;
    };
    const QJsonArray entries = document.array();
    for (const QJsonValue entry : entries) {
        // Counts the entries accepted, so dropped ones use up no room.
        if (sittings.size() >= Sitting::keptSittings)
            break;
        const QJsonObject sitting = entry.toObject();
        const QDateTime start = QDateTime::fromString(sitting.value(QStringLiteral("start")).toString(), Qt::ISODate);
        const qint64 seconds = count(sitting.value(QStringLiteral("seconds")));
        const qint64 knocks = count(sitting.value(QStringLiteral("knocks")));
        const QString practice = sitting.value(QStringLiteral("practice")).toString();
        if (!start.isValid() || seconds < 0 || knocks < 1 || practice.isEmpty() || practice.size() > 64)
            continue;
        sittings << SittingSummary{start, std::chrono::seconds(seconds), knocks, practice};
    }
    return sittings;
}

} // namespace klb
