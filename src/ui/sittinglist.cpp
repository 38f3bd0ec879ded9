/*
 * Lists finished sittings as plain text in one label, a line for each. refresh() rebuilds the
 * whole text from the sitting's past and the practice book whenever either changes, and shows or
 * hides the widget by the same setting that governs the running sitting's line. No copy of the
 * sittings is held between calls.
 */
#include "sittinglist.h"

#include "fonts.h"
#include "practicebook.h"
#include "settings.h"
#include "sitting.h"
#include "sittingline.h"

#include <QLabel>
#include <QVBoxLayout>

namespace klb {

SittingList::SittingList(Sitting& sitting, Settings& settings, const PracticeBook* book, QWidget* parent)
    : QWidget(parent)
    , m_sitting(sitting)
    , m_settings(settings)
    , m_book(book)
    , m_lines(new QLabel)
{
    setObjectName(QStringLiteral("sittingList"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 6, 0, 0);
    auto* heading = new QLabel(tr("最近几次"));
    heading->setTextFormat(Qt::PlainText);
    heading->setFont(Fonts::ui(14, QFont::Bold));
    column->addWidget(heading);
    m_lines->setObjectName(QStringLiteral("sittingLines"));
    m_lines->setTextFormat(Qt::PlainText);
    // A screen reader names the lines by their heading.
    m_lines->setAccessibleName(heading->text());
    m_lines->setWordWrap(true);
    m_lines->setTextInteractionFlags(Qt::TextSelectableByKeyboard | Qt::TextSelectableByMouse);
    column->addWidget(m_lines);
    connect(&m_sitting, &Sitting::pastChanged, this, &SittingList::refresh);
    connect(&m_settings, &Settings::showSittingChanged, this, &SittingList::refresh);
    if (m_book)
        connect(m_book, &PracticeBook::listChanged, this, &SittingList::refresh);
    refresh();
}

QString SittingList::line(const SittingSummary& summary, const QString& practice)
{
    // The practice's name goes in last because each arg() call searches the text built so far: a
    // name containing %3, put in earlier, would be taken for the place of the knocks.
    return tr("%1 · %2 · %3 次 · %4")
        .arg(summary.start.toString(tr("M月d日 HH:mm")), SittingLine::minutesSeconds(summary.length))
        .arg(summary.knocks)
        .arg(practice);
}

void SittingList::refresh()
{
    setVisible(m_settings.showSitting());
    QStringList lines;
    for (const SittingSummary& summary : m_sitting.past()) {
        // A practice deleted since: its sittings went with its rows.
        const Practice* practice = m_book ? m_book->find(summary.practiceId) : nullptr;
        if (m_book && !practice)
            continue;
        lines << line(summary, practice ? practice->name : Practice::firstName);
    }
    // Also reached when there are past sittings but the book has none of their practices.
    m_lines->setText(lines.isEmpty() ? tr("还没有结束过一次") : lines.join(u'\n'));
}

} // namespace klb
