#pragma once

#include <QObject>

namespace klb {

class PracticeBook;
class PracticeRecord;
class Settings;

// Keeps the book where it lives: its list in the record (read from it at start and after a
// restore, written back on every change), which one is current in the settings, and a removed
// practice's rows and merit out of the record.
class PracticeKeeper final : public QObject {
    Q_OBJECT

public:
    PracticeKeeper(PracticeBook& book, PracticeRecord& record, Settings& settings, QObject* parent = nullptr);

private:
    void read();

    PracticeBook& m_book;
    PracticeRecord& m_record;
    Settings& m_settings;
    // While the book takes the record's list: nothing to write back.
    bool m_reading = false;
};

} // namespace klb
