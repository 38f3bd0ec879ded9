/*
 * Shows the shelf's backups as a column of buttons under a status line and turns a click on one
 * into a confirmed restore. open() asks the shelf for the first page; the answer reaches fill()
 * through the listed signal, and the more button asks for the page starting at m_shown. Confirming
 * the dialog calls restore(), whose result comes back through the restored signal as a notice and,
 * while the list is visible, a fresh listing. m_shown ties the pages together, and m_focusFirst
 * marks the listings the user asked for, which are the ones that move the focus.
 */
#include "backuplist.h"

#include "dialogoverlay.h"
#include "fonts.h"
#include "grouped.h"
#include "messages.h"
#include "navigator.h"
#include "tonalbutton.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

namespace klb {

namespace {

using Kind = BackupShelf::Backup::Kind;

} // namespace

BackupList::BackupList(Navigator& navigator, BackupShelf& shelf, QWidget* parent)
    : QWidget(parent)
    , m_navigator(navigator)
    , m_shelf(shelf)
    , m_state(new QLabel)
    , m_entries(new QVBoxLayout)
{
    // The label and the entry layout were made without a parent; adding them to this column hands
    // them to the widget, which then deletes them.
    setObjectName(QStringLiteral("backupList"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    m_state->setObjectName(QStringLiteral("backupState"));
    m_state->setTextFormat(Qt::PlainText);
    m_state->setWordWrap(true);
    m_state->setFont(Fonts::ui(12));
    navigator.applyScheme(m_state, [this](const ColorScheme& scheme) {
        QPalette palette = m_state->palette();
        palette.setColor(QPalette::WindowText, QColor(scheme.onSurfaceVariant));
        m_state->setPalette(palette);
    });
    column->addWidget(m_state);
    m_entries->setSpacing(4);
    column->addLayout(m_entries);
    connect(&m_shelf, &BackupShelf::listed, this, &BackupList::fill);
    connect(&m_shelf, &BackupShelf::restored, this,
            [this](const BackupShelf::Backup& backup, bool withMerit, ErrorKind error) {
                // An error outranks everything else. A daily backup is named by its bare date
                // here, the other kinds by nameOf().
                m_navigator.showNotice(
                    error != ErrorKind::none
                        ? Messages::text(Message::restoreFailed).arg(Messages::of(error))
                        : (backup.kind == Kind::daily
                               ? Messages::text(Message::restored).arg(backup.day.toString(Qt::ISODate))
                               : Messages::text(Message::restoredKept).arg(nameOf(backup))));
                if (error == ErrorKind::none)
                    emit restored(withMerit);
                // A failed restore lists again too. A hidden list can wait, because open() reads
                // the shelf afresh.
                if (isVisible())
                    m_shelf.list(0);
            });
    hide();
}

// Daily backups leave the switch and are named by day, "2026-12-16 的记录"; the other kinds are named
// by the minute they were kept, "另存的记录（2026-12-16 09:30）".
QString BackupList::nameOf(const BackupShelf::Backup& backup)
{
    const QString kept = backup.kept.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    switch (backup.kind) {
    case Kind::beforeRestore:
        return tr("恢复前的记录（%1）").arg(kept);
    case Kind::interrupted:
        return tr("未完成恢复的副本（%1）").arg(kept);
    case Kind::setAside:
        return tr("另存的记录（%1）").arg(kept);
    case Kind::daily:
        break;
    }
    return tr("%1 的记录").arg(backup.day.toString(Qt::ISODate));
}

QString BackupList::entryText(const BackupShelf::Backup& backup)
{
    QString when = backup.day.toString(Qt::ISODate);
    const QString kept = backup.kept.toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    switch (backup.kind) {
    case Kind::beforeRestore:
        when = tr("恢复前的记录　") + kept;
        break;
    case Kind::interrupted:
        when = tr("未完成恢复的副本　") + kept;
        break;
    case Kind::setAside:
        when = tr("另存的记录　") + kept;
        break;
    case Kind::daily:
        break;
    }
    // A negative total marks a backup that could not be read; zero is a valid count and is shown
    // as such.
    return backup.total >= 0 ? tr("%1　累计 %2 次").arg(when, grouped(backup.total)) : tr("%1　无法读取").arg(when);
}

void BackupList::open()
{
    m_state->setText(tr("正在读取备份…"));
    m_state->setAccessibleName(m_state->text());
    show();
    // Set before the request, so that the fill() answering it finds the flag however soon it
    // comes.
    m_focusFirst = true;
    m_shelf.list(0);
}

// The more button lives in the same layout as the entries, so it has to be left out by pointer.
QList<QPushButton*> BackupList::entries() const
{
    QList<QPushButton*> out;
    for (int i = 0; i < m_entries->count(); ++i) {
        auto* button = qobject_cast<QPushButton*>(m_entries->itemAt(i)->widget());
        if (button && button != m_more)
            out << button;
    }
    return out;
}

// A page starting at 0 begins a new listing and replaces everything. A later page is taken only if
// it continues exactly where the shown entries end: with 20 shown, a page from 20 is appended and
// one from 40 is dropped.
void BackupList::fill(const QList<BackupShelf::Backup>& page, int from, bool more)
{
    if (from == 0) {
        // takeAt() hands over only the layout item, and deleting that leaves its widget alive, so
        // both are deleted.
        while (QLayoutItem* item = m_entries->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        // The loop has deleted the more button along with the entries; the pointer must be cleared
        // or the delete below would free it again.
        m_more = nullptr;
        m_shown = 0;
    } else if (from != m_shown) {
        return; // a page of an earlier listing
    }
    // The old button goes before the new entries are added, so that a new one can stand after
    // them.
    delete std::exchange(m_more, nullptr);
    if (from == 0) {
        m_state->setText(page.isEmpty() ? tr("还没有备份") : tr("选择要恢复的备份"));
        m_state->setAccessibleName(m_state->text());
    }
    QPushButton* first = nullptr;
    for (const BackupShelf::Backup& backup : page) {
        const bool readable = backup.total >= 0;
        QPushButton* entry = TonalButton::make(m_navigator, entryText(backup),
                                               QStringLiteral("backup-") + (backup.kind == Kind::daily
                                                                                ? backup.day.toString(Qt::ISODate)
                                                                                : QFileInfo(backup.file).fileName()),
                                               &ColorScheme::onSecondaryContainer);
        entry->setEnabled(readable);
        // The backup is captured by value, since the page it comes from need not outlive this
        // call.
        connect(entry, &QPushButton::clicked, this, [this, backup] { openRestoreDialog(backup); });
        m_entries->addWidget(entry, 0, Qt::AlignLeft);
        if (readable && !first)
            first = entry;
    }
    // Also the start of the next request: a page of 10 from 20 makes this 30.
    m_shown = from + int(page.size());
    if (more) {
        m_more = TonalButton::make(m_navigator, tr("更多备份"), QStringLiteral("moreBackups"),
                                   &ColorScheme::onSecondaryContainer);
        connect(m_more, &QPushButton::clicked, this, [this] {
            m_focusFirst = true;
            m_shelf.list(m_shown);
        });
        m_entries->addWidget(m_more, 0, Qt::AlignLeft);
    }
    // The flag is used up by one page, so the listing that follows a restore leaves the focus
    // where it is.
    if (!std::exchange(m_focusFirst, false))
        return;
    // Without a readable entry the focus falls to the more button. If there is none either,
    // scrollTo() gets null and still brings the status line into view.
    if (!first)
        first = m_more;
    if (first)
        first->setFocus(Qt::OtherFocusReason);
    scrollTo(first);
}

// Climbs the parents to the nearest scroll area and does nothing outside one. The scrolling itself
// runs from the event loop, by when the area or the entry may have been deleted, hence the
// QPointers; with this as the timer's context the call is dropped if the list itself is gone.
void BackupList::scrollTo(QWidget* entry)
{
    QScrollArea* area = nullptr;
    for (QWidget* up = parentWidget(); up && !area; up = up->parentWidget())
        area = qobject_cast<QScrollArea*>(up);
    if (!area)
        return;
    // Once the scroll area has taken the list's new height: until then it cannot scroll that far.
    QTimer::singleShot(0, this, [this, area = QPointer<QScrollArea>(area), entry = QPointer<QWidget>(entry)] {
        if (!area || !area->widget())
            return;
        // Applies the pending layout at once, so that adjustSize() measures the content with its
        // new entries.
        if (QLayout* layout = area->widget()->layout())
            layout->activate();
        area->widget()->adjustSize();
        // The list's head in sight where it fits; the entry chosen always.
        area->ensureWidgetVisible(m_state, 0, 0);
        if (entry)
            area->ensureWidgetVisible(entry);
    });
}

// Unreadable entries are disabled buttons, but this method is public, so it turns such backups
// away itself.
void BackupList::openRestoreDialog(const BackupShelf::Backup& backup)
{
    if (backup.total < 0)
        return;
    // The daily text has a space before the name because that name begins with a digit; the others
    // begin with a Chinese character.
    auto* dialog = new DialogOverlay(
        m_navigator.scheme(), tr("从备份恢复"),
        (backup.kind == Kind::daily ? tr("恢复到 %1？当前记录会另存一份。") : tr("恢复到%1？当前记录会另存一份。"))
            .arg(nameOf(backup)));
    dialog->setObjectName(QStringLiteral("restoreDialog"));
    QCheckBox* merit = dialog->addCheckBox(tr("同时恢复当时的功德"));
    merit->setEnabled(backup.hasMerit);
    dialog->addButton(tr("取消"), [dialog] { dialog->dismiss(); });
    // The checkbox is part of the dialog, so it is read before the dialog is dismissed. The
    // outcome is announced later, by the handler of the restored signal.
    dialog->addButton(tr("恢复"), [this, dialog, merit, backup] {
        m_shelf.restore(backup, merit->isChecked());
        dialog->dismiss();
    });
    m_navigator.showDialog(dialog);
}

} // namespace klb
