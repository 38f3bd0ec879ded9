#pragma once

#include <QDate>
#include <QString>

namespace klb {

// A fresh copy of the record cut to what it held at the end of a day: what a
// backup named for that day holds.
class BackupCut final {
public:
    // Removes the knocks and sittings of today and later from the copy at path. The last
    // day it then holds, or an invalid date when it holds no knock (reason
    // "") or cannot be cut (reason why).
    static QDate before(const QString& path, QDate today, QString* reason);
};

} // namespace klb
