#pragma once

#include <QString>

namespace klb {

// The merit as every view writes it: "当前功德: " and the count in decimal.
inline QString meritLine(qint64 credit)
{
    return QStringLiteral("当前功德: ") + QString::number(credit);
}

} // namespace klb
