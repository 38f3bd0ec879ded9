#pragma once

#include "sitting.h"

#include <QByteArray>
#include <QList>
#include <QString>

namespace klb {

// The sittings an earlier build kept in sittings.json beside the record (a JSON array of {start,
// seconds, knocks, practice}, newest first), read once into the record when it is upgraded. The file
// is only read, never changed or removed; a small regular file, never waited on.
class EarlierSittings final {
public:
    static constexpr qint64 maxBytes = qint64(64) * 1024;

    static QString pathBeside(const QString& recordPath);
    // Oldest first, at most Sitting::keptSittings: none when there is no file; what cannot be read
    // is said on the console and left out.
    static QList<SittingSummary> read(const QString& path);
    // Entries that cannot be read are left out; newest first, at most Sitting::keptSittings.
    static QList<SittingSummary> decode(const QByteArray& bytes, bool* readable = nullptr);
};

} // namespace klb
