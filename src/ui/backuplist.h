#pragma once

#include "backupshelf.h"

#include <QWidget>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace klb {

class Navigator;

// The statistics screen's "从备份恢复": the backups, newest first, each with
// its day and its 累计; choosing one asks before it is restored. One that
// cannot be read is listed as such and cannot be chosen.
class BackupList final : public QWidget {
    Q_OBJECT

public:
    BackupList(Navigator& navigator, BackupShelf& shelf, QWidget* parent = nullptr);

    // Shows the list, looked at afresh.
    void open();
    void openRestoreDialog(const BackupShelf::Backup& backup);
    // The entries as shown, newest first.
    QList<QPushButton*> entries() const;

signals:
    // A backup became the record, and with withMerit the merit too.
    void restored(bool withMerit);

private:
    void fill(const QList<BackupShelf::Backup>& backups);

    Navigator& m_navigator;
    BackupShelf& m_shelf;
    QLabel* m_state;
    QVBoxLayout* m_entries;
    bool m_focusFirst = false;
};

} // namespace klb
