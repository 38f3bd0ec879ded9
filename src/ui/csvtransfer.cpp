/*
 * Carries days between the practice record and CSV files, with the file work done by UserFiles and
 * one transfer running at a time. claim() stores the path in m_pending; the signal that answers is
 * matched against that path, frees the slot and leads to a notice and finished(). An import whose
 * rows name practices goes through takeNamed(), a plain one through take(), and both add their
 * days by importInto(). Without a book, or with a single practice in it, exports and plain imports
 * concern the whole record.
 */
#include "csvtransfer.h"

#include "csvimport.h"
#include "dialogoverlay.h"
#include "messages.h"
#include "navigator.h"
#include "practicebook.h"
#include "practicerecord.h"
#include "userfiles.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QStandardPaths>

namespace klb {

CsvTransfer::CsvTransfer(Navigator& navigator, PracticeRecord& record, UserFiles& files, QWidget* dialogParent)
    : QObject(dialogParent)
    , m_navigator(navigator)
    , m_record(record)
    , m_files(files)
    , m_dialogParent(dialogParent)
{
    // Answers carry their path; written() and read() drop those that are not for the pending one.
    connect(&m_files, &UserFiles::written, this, &CsvTransfer::written);
    connect(&m_files, &UserFiles::daysRead, this, &CsvTransfer::read);
}

QString CsvTransfer::startFolder(const QString& lastUsed)
{
    // The folder may have been removed since it was last used.
    if (!lastUsed.isEmpty() && QFileInfo(lastUsed).isDir())
        return lastUsed;
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // A fresh home may have no Documents: a dialog given a missing folder opens the working directory.
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

void CsvTransfer::setPractices(PracticeBook& book, Chosen chosen)
{
    // Only the pointer is kept, so the book must outlive this object's use of it.
    m_book = &book;
    m_chosen = std::move(chosen);
}

bool CsvTransfer::several() const
{
    return m_book && !m_book->isSingle();
}

// An empty id stands for the whole record. An export may cover all practices, but the rows of a
// plain import name none and need one to go to, so there the current practice fills in.
QString CsvTransfer::target(bool forImport) const
{
    if (!several())
        return {};
    const QString chosen = m_chosen ? m_chosen() : QString();
    return chosen.isEmpty() && forImport ? m_book->currentId() : chosen;
}

void CsvTransfer::exportCsv()
{
    // A practice's file says whose it is.
    const Practice* practice = several() ? m_book->find(target(false)) : nullptr;
    // The practice's name goes before the date, "功德记录-name-2026-12-16.csv"; without one that part
    // is left out.
    const QString suggested = startFolder(m_lastFolder) + tr("/功德记录-") +
                              (practice ? practice->name + u'-' : QString()) + m_record.today().toString(Qt::ISODate) +
                              QStringLiteral(".csv");
    const QString path =
        chosen(QFileDialog::getSaveFileName(m_dialogParent, tr("导出 CSV"), suggested, tr("CSV 文件 (*.csv)")));
    if (!path.isEmpty())
        exportTo(path);
}

void CsvTransfer::exportTo(const QString& path)
{
    // The slot is claimed first, so a refused export does not build the CSV text.
    if (claim(path))
        m_files.write(path,
                      several() ? PracticeCsv::exportOf(*m_book, m_record, target(false)) : m_record.tally().csv());
}

void CsvTransfer::importCsv()
{
    const QString path = chosen(QFileDialog::getOpenFileName(m_dialogParent, tr("导入 CSV"), startFolder(m_lastFolder),
                                                             tr("CSV 文件 (*.csv)")));
    if (!path.isEmpty())
        importFrom(path);
}

void CsvTransfer::importFrom(const QString& path)
{
    if (claim(path))
        m_files.readDays(path, m_record.today());
}

// Passes the path through unchanged; a cancelled dialog leaves the remembered folder as it was.
QString CsvTransfer::chosen(const QString& path)
{
    if (!path.isEmpty())
        m_lastFolder = QFileInfo(path).absolutePath();
    return path;
}

// A non-empty m_pending is itself the busy mark, so the path given here must not be empty.
bool CsvTransfer::claim(const QString& path)
{
    if (isBusy()) {
        m_navigator.showNotice(Messages::text(Message::importBusy));
        return false;
    }
    m_pending = path;
    return true;
}

void CsvTransfer::written(const QString& path, ErrorKind error)
{
    if (path != m_pending)
        return;
    // Cleared before anything is announced, so a listener to finished() can start the next
    // transfer.
    m_pending.clear();
    m_navigator.showNotice(error == ErrorKind::none ? Messages::text(Message::exported)
                                                    : Messages::text(Message::exportFailed).arg(Messages::of(error)));
    emit finished();
}

// The order decides: a failed read, then an error in the content, then named practices, then an
// empty file, then plain days. finished() follows as soon as the result has been handed on; an
// import confirmed in takeNamed()'s dialog can come after it.
void CsvTransfer::read(const QString& path, const CsvImport::Result& result, ErrorKind error)
{
    if (path != m_pending)
        return;
    m_pending.clear();
    if (error != ErrorKind::none) {
        m_navigator.showNotice(Messages::text(Message::importFailed).arg(Messages::of(error)));
        emit finished();
        return;
    }
    if (!result.error.isEmpty())
        m_navigator.showNotice(Messages::text(Message::importFailed).arg(result.error));
    else if (const PracticeCsv::Named named = PracticeCsv::namedOf(result); !named.empty())
        takeNamed(named);
    else if (result.days.empty())
        m_navigator.showNotice(Messages::text(Message::importEmpty));
    else
        take(result.days);
    emit finished();
}

qint64 CsvTransfer::importInto(const std::map<QDate, qint64>& days, const QString& practiceId, qint64* grown)
{
    // Each day keeps the larger count: what comes in is the days that grow.
    const RecordTally& tally = practiceId.isEmpty() ? m_record.tally() : m_record.tallyOf(practiceId);
    // Counted before the import, because afterwards the tally would already hold the new values. A
    // day at 100 grows with 120 in the file but not with 80. The count is added to *grown, so the
    // caller starts it at 0 and can sum over several practices.
    for (const auto& [day, knocks] : days)
        *grown += knocks > tally.on(day) ? 1 : 0;
    return practiceId.isEmpty() ? m_record.importDays(days) : PracticeCsv::importInto(m_record, days, practiceId);
}

void CsvTransfer::take(const std::map<QDate, qint64>& days)
{
    qint64 grown = 0;
    const qint64 added = importInto(days, target(true), &grown);
    // Negative means the record is not read yet. Zero is a success that brought nothing new, and
    // still emits imported().
    if (added < 0) {
        m_navigator.showNotice(Messages::text(Message::importFailed).arg(Messages::of(ErrorKind::notReadYet)));
        return;
    }
    m_navigator.showNotice(Messages::text(Message::imported).arg(grown).arg(added));
    emit imported();
}

void CsvTransfer::takeNamed(const PracticeCsv::Named& named)
{
    if (!m_book)
        return;
    // Asked before the dialog, so the user does not confirm an import that cannot be carried out.
    if (!m_record.isLoaded()) {
        m_navigator.showNotice(Messages::text(Message::importFailed).arg(Messages::of(ErrorKind::notReadYet)));
        return;
    }
    // Checked whole before anything changes: one name that will not do refuses the file.
    const PracticeCsv::Plan planned = PracticeCsv::plan(named, *m_book);
    if (!planned.error.isEmpty()) {
        m_navigator.showNotice(Messages::text(Message::importFailed).arg(planned.error));
        return;
    }
    const QStringList missing = planned.created;
    // Nothing has to be created, so there is nothing to ask.
    if (missing.isEmpty()) {
        importNamed(named);
        return;
    }
    auto* dialog = new DialogOverlay(
        m_navigator.scheme(), tr("导入功课"),
        tr("文件中有 %1 项新功课，导入时将新建：%2").arg(missing.size()).arg(missing.join(QStringLiteral("、"))));
    dialog->setObjectName(QStringLiteral("importPracticesDialog"));
    dialog->addButton(tr("取消"), [dialog] { dialog->dismiss(); });
    // The days and names are captured by value, since the file's result may be gone by the time
    // the button is pressed. The practices are added first because importNamed() looks them up by
    // name.
    dialog->addButton(tr("导入"), [this, dialog, named, missing] {
        dialog->dismiss();
        for (const QString& name : missing)
            m_book->add(name);
        importNamed(named);
    });
    m_navigator.showDialog(dialog);
}

// Sums all practices into one notice: 3 days grown by 200 in one and 1 day by 50 in another are
// reported as 4 and 250.
void CsvTransfer::importNamed(const PracticeCsv::Named& named)
{
    qint64 grown = 0;
    qint64 added = 0;
    for (const auto& [name, days] : named) {
        const Practice* practice = m_book->findByName(name);
        // A name the book does not know is treated like a refused import and ends the loop with
        // the failure notice.
        const qint64 more = practice ? importInto(days, practice->id, &grown) : -1;
        if (more < 0) {
            m_navigator.showNotice(Messages::text(Message::importFailed).arg(Messages::of(ErrorKind::notReadYet)));
            return;
        }
        added += more;
    }
    m_navigator.showNotice(Messages::text(Message::imported).arg(grown).arg(added));
    emit imported();
}

} // namespace klb
