#include "practicekeeper.h"

#include "console.h"
#include "practicebook.h"
#include "practicerecord.h"
#include "settings.h"

namespace klb {

PracticeKeeper::PracticeKeeper(PracticeBook& book, PracticeRecord& record, Settings& settings, QObject* parent)
    : QObject(parent)
    , m_book(book)
    , m_record(record)
    , m_settings(settings)
{
    m_book.setCurrent(m_settings.practicesCurrent());
    connect(&m_record, &PracticeRecord::practicesRead, this, &PracticeKeeper::read);
    connect(&m_book, &PracticeBook::listChanged, this, [this] {
        if (!m_reading)
            m_record.setPractices(m_book.practices());
    });
    connect(&m_book, &PracticeBook::removed, this, [this](const QString& id) { m_record.removePractice(id); });
    connect(&m_book, &PracticeBook::currentChanged, this, [this](const QString& id) {
        if (!m_reading)
            m_settings.setPracticesCurrent(id);
    });
    if (m_record.isLoaded())
        read();
}

void PracticeKeeper::read()
{
    const std::vector<Practice> practices = m_record.practices();
    // A record that has no list (an unreadable file) leaves the book as it is.
    if (practices.empty())
        return;
    m_reading = true;
    const int before = int(practices.size());
    m_book.replaceAll(practices, m_settings.practicesCurrent());
    m_reading = false;
    if (m_book.count() != before)
        Console::line(QStringLiteral("practices: %1 of the record's %2 practices had a bad or repeated name or id, "
                                     "and are left out")
                          .arg(before - m_book.count())
                          .arg(before));
    // What the book kept of a list it had to mend goes back, and a current id it did not know
    // stays as it is in the settings until the user picks one.
    if (m_book.count() != before)
        m_record.setPractices(m_book.practices());
}

} // namespace klb
