#include "csvtransfer.h"

#include "csvimport.h"
#include "messages.h"
#include "navigator.h"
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
    connect(&m_files, &UserFiles::written, this, &CsvTransfer::written);
    connect(&m_files, &UserFiles::daysRead, this, &CsvTransfer::read);
}

QString CsvTransfer::startFolder(const QString& lastUsed)
{
    if (!lastUsed.isEmpty() && QFileInfo(lastUsed).isDir())
        return lastUsed;
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // A fresh home may have no Documents: a dialog given a missing folder opens the working directory.
    if (!documents.isEmpty() && QFileInfo(documents).isDir())
        return documents;
    return QDir::homePath();
}

void CsvTransfer::exportCsv()
{
    const QString suggested =
        startFolder(m_lastFolder) + tr("/功德记录-") + m_record.today().toString(Qt::ISODate) + QStringLiteral(".csv");
    const QString path =
        chosen(QFileDialog::getSaveFileName(m_dialogParent, tr("导出 CSV"), suggested, tr("CSV 文件 (*.csv)")));
    if (!path.isEmpty())
        exportTo(path);
}

void CsvTransfer::exportTo(const QString& path)
{
    if (claim(path))
        m_files.write(path, m_record.tally().csv());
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

QString CsvTransfer::chosen(const QString& path)
{
    if (!path.isEmpty())
        m_lastFolder = QFileInfo(path).absolutePath();
    return path;
}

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
    m_pending.clear();
    m_navigator.showNotice(error == ErrorKind::none ? Messages::text(Message::exported)
                                                    : Messages::text(Message::exportFailed).arg(Messages::of(error)));
    emit finished();
}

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
    else if (result.days.empty())
        m_navigator.showNotice(Messages::text(Message::importEmpty));
    else
        take(result.days);
    emit finished();
}

void CsvTransfer::take(const std::map<QDate, qint64>& days)
{
    // Each day keeps the larger count: what comes in is the days that grow.
    const RecordTally& tally = m_record.tally();
    qint64 grown = 0;
    for (const auto& [day, knocks] : days)
        grown += knocks > tally.on(day) ? 1 : 0;
    const qint64 added = m_record.importDays(days);
    if (added < 0) {
        m_navigator.showNotice(Messages::text(Message::importFailed).arg(Messages::of(ErrorKind::notReadYet)));
        return;
    }
    m_navigator.showNotice(Messages::text(Message::imported).arg(grown).arg(added));
    emit imported();
}

} // namespace klb
