#pragma once

#include "fonts.h"
#include "grouped.h"

#include <QCoreApplication>
#include <QLabel>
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

// The merit line's look, which the lines under it share: plain text, bold; their ink is the face's.
inline void styleAsMeritLine(QLabel& label)
{
    label.setTextFormat(Qt::PlainText);
    label.setFont(Fonts::ui(16, QFont::Bold));
    label.setContentsMargins(16, 0, 16, 0);
}

} // namespace klb
