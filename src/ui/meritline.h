#pragma once

#include "grouped.h"

#include <QCoreApplication>
#include <QString>

namespace klb {

// The knock screen's merit line: "当前功德: " and the count in plain decimal, as it has always read.
inline QString meritLine(qint64 credit)
{
    return QCoreApplication::translate("klb", "当前功德: ") + QString::number(credit);
}

// The same beside the knock screen (小木板, the tray), a long count grouped in threes.
inline QString groupedMeritLine(qint64 credit)
{
    return QCoreApplication::translate("klb", "当前功德: ") + grouped(credit);
}

} // namespace klb
