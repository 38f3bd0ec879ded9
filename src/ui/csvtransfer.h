#pragma once

#include "csvimport.h"
#include "errorkind.h"

#include <QDate>
#include <QObject>
#include <QString>

#include <map>

class QWidget;

namespace klb {

class Navigator;
class PracticeRecord;
class UserFiles;

// The record's export to and import from CSV: the file dialogs, the files
// (read and written elsewhere, the screen usable meanwhile) and what is said
// when each is done. One at a time.
class CsvTransfer final : public QObject {
    Q_OBJECT

public:
    CsvTransfer(Navigator& navigator, PracticeRecord& record, UserFiles& files, QWidget* dialogParent);

    // Asks where, then exports there.
    void exportCsv();
    void exportTo(const QString& path);
    // Asks which file, then imports it.
    void importCsv();
    // Adds a date,knocks file's days to the record, all or nothing.
    void importFrom(const QString& path);
    bool isBusy() const { return !m_pending.isEmpty(); }

    // Where a file dialog opens: the folder last used, else Documents, else home; never the working directory.
    static QString startFolder(const QString& lastUsed);

signals:
    // The record took the file's days.
    void imported();
    // An export or import has been answered and said.
    void finished();

private:
    // Remembers the folder of a path a dialog gave ("" when cancelled).
    QString chosen(const QString& path);
    bool claim(const QString& path);
    void written(const QString& path, ErrorKind error);
    void read(const QString& path, const CsvImport::Result& days, ErrorKind error);
    void take(const std::map<QDate, qint64>& days);

    Navigator& m_navigator;
    PracticeRecord& m_record;
    UserFiles& m_files;
    QWidget* m_dialogParent;
    QString m_pending;
    QString m_lastFolder;
};

} // namespace klb
