#pragma once

#include "csvimport.h"
#include "errorkind.h"
#include "practicecsv.h"

#include <QDate>
#include <QObject>
#include <QString>

#include <functional>
#include <map>

class QWidget;

namespace klb {

class Navigator;
class PracticeBook;
class PracticeRecord;
class UserFiles;

// The record's export to and import from CSV: the file dialogs, the files
// (read and written elsewhere, the screen usable meanwhile) and what is said
// when each is done. One at a time.
class CsvTransfer final : public QObject {
    Q_OBJECT

public:
    // The practice the screen has chosen; empty for 全部.
    using Chosen = std::function<QString()>;

    CsvTransfer(Navigator& navigator, PracticeRecord& record, UserFiles& files, QWidget* dialogParent);

    // With two or more practices in book: the export is of the chosen practice (date,knocks) or of all
    // (date,practice,knocks); a date,knocks file goes into the chosen practice (the current one under
    // 全部), a date,practice,knocks file into its practices by name, those missing made after a dialog
    // lists them. With one, everything as before.
    void setPractices(PracticeBook& book, Chosen chosen);
    // A date,practice,knocks file's days: into the practices they name, asking first to make those missing.
    void takeNamed(const PracticeCsv::Named& named);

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
    // The practice the export and a date,knocks import are of; empty for the whole record.
    QString target(bool forImport) const;
    bool several() const;
    // What one practice's import adds, as the notice counts it: the days that grow; -1 while not read.
    qint64 importInto(const std::map<QDate, qint64>& days, const QString& practiceId, qint64* grown);
    void importNamed(const PracticeCsv::Named& named);

    Navigator& m_navigator;
    PracticeRecord& m_record;
    UserFiles& m_files;
    QWidget* m_dialogParent;
    PracticeBook* m_book = nullptr;
    Chosen m_chosen;
    QString m_pending;
    QString m_lastFolder;
};

} // namespace klb
