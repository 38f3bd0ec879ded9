#pragma once

#include "backupshelf.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace klb {

class Navigator;

// The statistics screen's "从备份恢复": the records kept before restores,
// what interrupted restores and set-asides left, then the daily backups,
// newest first, a page at a time; choosing one asks before it is restored.
// One that cannot be read is listed as such and cannot be chosen.
class BackupList final : public QWidget {
    Q_OBJECT

public:
    BackupList(Navigator& navigator, BackupShelf& shelf, QWidget* parent = nullptr);

    // Shows the list, looked at afresh.
    void open();
    void openRestoreDialog(const BackupShelf::Backup& backup);
    // The entries as shown, in order.
    QList<QPushButton*> entries() const;
    // "更多备份", when there are more than shown; else null.
    QPushButton* moreButton() const { return m_more; }

    // What an entry says of the backup, and what the dialog calls it.
    static QString entryText(const BackupShelf::Backup& backup);
    static QString nameOf(const BackupShelf::Backup& backup);

signals:
    // A backup became the record, and with withMerit the merit too.
    void restored(bool withMerit);

private:
    void fill(const QList<BackupShelf::Backup>& page, int from, bool more);
    void scrollTo(QWidget* entry);

    Navigator& m_navigator;
    BackupShelf& m_shelf;
    QLabel* m_state;
    QVBoxLayout* m_entries;
    QPushButton* m_more = nullptr;
    int m_shown = 0;
    bool m_focusFirst = false;
};

} // namespace klb
