#include "backuplist.h"

#include "dialogoverlay.h"
#include "fonts.h"
#include "messages.h"
#include "navigator.h"
#include "tonalbutton.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace klb {

BackupList::BackupList(Navigator& navigator, BackupShelf& shelf, QWidget* parent)
    : QWidget(parent)
    , m_navigator(navigator)
    , m_shelf(shelf)
    , m_state(new QLabel)
    , m_entries(new QVBoxLayout)
{
    setObjectName(QStringLiteral("backupList"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    m_state->setObjectName(QStringLiteral("backupState"));
    m_state->setTextFormat(Qt::PlainText);
    m_state->setFont(Fonts::ui(12));
    QPalette palette = m_state->palette();
    palette.setColor(QPalette::WindowText, QColor(navigator.scheme().onSurfaceVariant));
    m_state->setPalette(palette);
    column->addWidget(m_state);
    m_entries->setSpacing(4);
    column->addLayout(m_entries);
    connect(&m_shelf, &BackupShelf::listed, this, &BackupList::fill);
    connect(&m_shelf, &BackupShelf::restored, this, [this](QDate day, bool withMerit, ErrorKind error) {
        m_navigator.showNotice(error == ErrorKind::none
                                   ? Messages::text(Message::restored).arg(day.toString(Qt::ISODate))
                                   : Messages::text(Message::restoreFailed).arg(Messages::of(error)));
        if (error == ErrorKind::none)
            emit restored(withMerit);
        if (isVisible())
            m_shelf.list();
    });
    hide();
}

void BackupList::open()
{
    m_state->setText(QStringLiteral("正在读取备份…"));
    m_state->setAccessibleName(m_state->text());
    show();
    m_focusFirst = true;
    m_shelf.list();
}

QList<QPushButton*> BackupList::entries() const
{
    QList<QPushButton*> out;
    for (int i = 0; i < m_entries->count(); ++i) {
        if (auto* button = qobject_cast<QPushButton*>(m_entries->itemAt(i)->widget()))
            out << button;
    }
    return out;
}

void BackupList::fill(const QList<BackupShelf::Backup>& backups)
{
    while (QLayoutItem* item = m_entries->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_state->setText(backups.isEmpty() ? QStringLiteral("还没有备份") : QStringLiteral("选择要恢复的备份"));
    m_state->setAccessibleName(m_state->text());
    const ColorScheme& scheme = m_navigator.scheme();
    QPushButton* first = nullptr;
    for (const BackupShelf::Backup& backup : backups) {
        const QString day = backup.day.toString(Qt::ISODate);
        const bool readable = backup.total >= 0;
        const QString text = readable ? QStringLiteral("%1　累计 %2 次").arg(day).arg(backup.total)
                                      : QStringLiteral("%1　无法读取").arg(day);
        QPushButton* entry =
            TonalButton::make(scheme, text, QStringLiteral("backup-") + day, scheme.onSecondaryContainer);
        entry->setEnabled(readable);
        connect(entry, &QPushButton::clicked, this, [this, backup] { openRestoreDialog(backup); });
        m_entries->addWidget(entry, 0, Qt::AlignLeft);
        if (readable && !first)
            first = entry;
    }
    if (!std::exchange(m_focusFirst, false))
        return;
    if (first)
        first->setFocus(Qt::OtherFocusReason);
    // The list opens below the screen's buttons: scrolled to, as far as it fits.
    for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(up)) {
            // Laid out now, so that the entries have their places.
            if (QLayout* layout = area->widget() ? area->widget()->layout() : nullptr)
                layout->activate();
            area->ensureWidgetVisible(this, 0, 0);
            if (first)
                area->ensureWidgetVisible(first);
            break;
        }
    }
}

void BackupList::openRestoreDialog(const BackupShelf::Backup& backup)
{
    if (backup.total < 0)
        return;
    auto* dialog = new DialogOverlay(
        m_navigator.scheme(), QStringLiteral("从备份恢复"),
        QStringLiteral("恢复到 %1 的记录？当前记录会另存一份。").arg(backup.day.toString(Qt::ISODate)));
    dialog->setObjectName(QStringLiteral("restoreDialog"));
    QCheckBox* merit = dialog->addCheckBox(QStringLiteral("同时恢复当时的功德"));
    merit->setEnabled(backup.hasMerit);
    dialog->addButton(QStringLiteral("取消"), [dialog] { dialog->dismiss(); });
    dialog->addButton(QStringLiteral("恢复"), [this, dialog, merit, day = backup.day] {
        m_shelf.restore(day, merit->isChecked());
        dialog->dismiss();
    });
    m_navigator.showDialog(dialog);
}

} // namespace klb
