#pragma once

#include <QLocale>
#include <QString>

namespace klb {

// A count as the statistics show it, its digits grouped in threes (62,004). The
// knock screen's merit line keeps its plain number.
inline QString grouped(qint64 count)
{
    return QLocale(QLocale::Chinese, QLocale::China).toString(count);
}

} // namespace klb
