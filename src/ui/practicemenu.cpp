/*
 * Turns the practices in the book into checkable menu entries, either straight into a given menu
 * or as a submenu that refills itself. A choice goes to the book's setCurrent(), and the tick
 * shows which practice was current at the last fill.
 */
#include "practicemenu.h"

#include "practicebook.h"

#include <QActionGroup>
#include <QCoreApplication>
#include <QMenu>
#include <QPointer>

namespace klb {

QString PracticeMenu::title()
{
    return QCoreApplication::translate("klb", "功课");
}

void PracticeMenu::fill(QMenu& menu, PracticeBook& book, QObject* context)
{
    menu.clear();
    auto* group = new QActionGroup(&menu);
    group->setExclusive(true);
    for (const Practice& practice : book.practices()) {
        // The name as typed: an & in it is a letter, not a mnemonic.
        QString text = practice.name;
        text.replace(u'&', QStringLiteral("&&"));
        QAction* entry = menu.addAction(text);
        entry->setCheckable(true);
        entry->setChecked(practice.id == book.currentId());
        entry->setData(practice.id);
        group->addAction(entry);
        // The slot keeps its own copy of the id, because the loop's reference is gone by the time
        // an entry is chosen.
        const QString id = practice.id;
        QObject::connect(entry, &QAction::triggered, context, [book = QPointer<PracticeBook>(&book), id] {
            if (book)
                book->setCurrent(id);
        });
    }
}

QMenu* PracticeMenu::addSubmenu(QMenu& parent, PracticeBook& book, QObject* context, QAction* before)
{
    if (book.isSingle())
        return nullptr;
    auto* sub = new QMenu(title(), &parent);
    sub->setObjectName(QStringLiteral("practiceMenu"));
    parent.insertMenu(before, sub);
    QObject::connect(sub, &QMenu::aboutToShow, context, [sub, book = QPointer<PracticeBook>(&book), context] {
        if (book)
            fill(*sub, *book, context);
    });
    // Filled at once as well, so that the submenu has its entries before its first aboutToShow.
    fill(*sub, book, context);
    return sub;
}

} // namespace klb
