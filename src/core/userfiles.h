#pragma once

#include "csvimport.h"
#include "errorkind.h"

#include <QByteArray>
#include <QDate>
#include <QObject>
#include <QString>

namespace klb {

// The files a person picks to export to or import from. Both calls return at
// once, the disk is used elsewhere, and each answer comes as a signal on the
// UI thread, in the order asked.
class UserFiles : public QObject {
    Q_OBJECT

public:
    using QObject::QObject;

    // Puts bytes at path for good: path holds the old bytes or the new ones.
    virtual void write(const QString& path, const QByteArray& bytes) = 0;
    // Reads the days of a date,knocks file (CsvImport, as of today): a regular
    // file of at most CsvImport::maxBytes, never waiting on one whose open would
    // block (a FIFO, a device): those are notAFile, bigger ones tooBig.
    virtual void readDays(const QString& path, QDate today) = 0;

signals:
    void written(const QString& path, klb::ErrorKind error);
    // error is the file's; a file read whole may still be refused in days.error.
    void daysRead(const QString& path, const klb::CsvImport::Result& days, klb::ErrorKind error);
};

} // namespace klb
