/*
 * A combo box of practices that carries each id as item data. Picks, choose() and changes to the
 * book's list all report through chosen().
 */
#include "practicechoice.h"

#include "practicebook.h"

namespace klb {

PracticeChoice::PracticeChoice(const PracticeBook& book, QWidget* parent)
    : QComboBox(parent)
    , m_book(book)
{
    setObjectName(QStringLiteral("practiceChoice"));
    setAccessibleName(tr("统计哪项功课"));
    setFocusPolicy(Qt::StrongFocus);
    setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // activated comes from the user only, so choose() has to emit chosen() itself.
    connect(this, &QComboBox::activated, this, [this] { emit chosen(chosenId()); });
    connect(&m_book, &PracticeBook::listChanged, this, &PracticeChoice::follow);
    follow();
}

QString PracticeChoice::chosenId() const
{
    return currentData().toString();
}

void PracticeChoice::choose(const QString& id)
{
    const int at = findData(id);
    if (at < 0 || at == currentIndex())
        return;
    setCurrentIndex(at);
    emit chosen(chosenId());
}

// The list as the book has it; the choice kept while its practice is there, else back to 全部.
void PracticeChoice::follow()
{
    const QString before = chosenId();
    {
        // Clearing and refilling move the current index; blocked, those steps stay unseen.
        const QSignalBlocker quiet(this);
        clear();
        addItem(tr("全部"), QString());
        for (const Practice& practice : m_book.practices())
            addItem(practice.name, practice.id);
        // A practice gone from the book gives -1, raised to 0, the first entry; chosen() then
        // follows below, once.
        setCurrentIndex(std::max(0, findData(before)));
    }
    setVisible(!m_book.isSingle());
    if (chosenId() != before)
        emit chosen(chosenId());
}

} // namespace klb
