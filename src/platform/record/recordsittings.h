#pragma once

#include "sittingstore.h"

#include <QObject>

namespace klb {

class SqliteRecord;

// The last sittings in the record's own file (its table sittings): each one ended is written on the
// record's thread with its knocks, in a backup with them and restored with them. UI thread only.
class RecordSittings final : public QObject, public SittingStore {
    Q_OBJECT

public:
    explicit RecordSittings(SqliteRecord& record, QObject* parent = nullptr);

    void load(Loaded done) override;
    void keep(const SittingSummary& ended) override;

private:
    void read();

    SqliteRecord& m_record;
    Loaded m_done;
    bool m_handed = false;
};

} // namespace klb
