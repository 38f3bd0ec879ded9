/*
 * Lays out nine tiles in a grid, each a caption over a figure, and fills them from the record's
 * statistics. The constructor makes the tiles with 0 in them and files each figure label in
 * m_figures under its translated caption; setFigures() finds the labels again by the same
 * translated text. Colours are applied apart from the figures, by paint(), which can be called
 * again with another scheme.
 */
#include "statsfigures.h"

#include "fonts.h"
#include "grouped.h"

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <array>

namespace klb {

namespace {

// Made at compile time, not as a list of strings when the library loads; translated as the tiles' own
// tr() texts are, so that both find the same tile.
constexpr std::array captions{
    QT_TRANSLATE_NOOP("klb::StatsFigures", "今日"),     QT_TRANSLATE_NOOP("klb::StatsFigures", "本周"),
    QT_TRANSLATE_NOOP("klb::StatsFigures", "本月"),     QT_TRANSLATE_NOOP("klb::StatsFigures", "累计"),
    QT_TRANSLATE_NOOP("klb::StatsFigures", "当前功德"), QT_TRANSLATE_NOOP("klb::StatsFigures", "连续天数"),
    QT_TRANSLATE_NOOP("klb::StatsFigures", "最长连续"), QT_TRANSLATE_NOOP("klb::StatsFigures", "最多一天"),
    QT_TRANSLATE_NOOP("klb::StatsFigures", "记录始于"),
};

QString caption(std::size_t i)
{
    // The context must be the class's full name, as tr() uses it; with another one the
    // translations could differ and setFigures() would look up a caption that was never filed.
    return QCoreApplication::translate("klb::StatsFigures", captions[i]);
}

QLabel* label(const QString& text, int size, QFont::Weight weight)
{
    auto* l = new QLabel(text);
    l->setTextFormat(Qt::PlainText);
    l->setFont(Fonts::ui(size, weight));
    // From the top: a tile beside a taller one keeps its caption and figure in line with it.
    l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    return l;
}

} // namespace

StatsFigures::StatsFigures(const ColorScheme& scheme, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("figures"));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(8);
    for (std::size_t i = 0; i < captions.size(); ++i) {
        auto* tile = new QWidget;
        // A plain child widget does not fill its own background, so without this the Window colour
        // set in paint() would not show.
        tile->setAutoFillBackground(true);
        m_tiles.push_back(tile);
        auto* column = new QVBoxLayout(tile);
        column->setContentsMargins(6, 8, 6, 8);
        column->setSpacing(2);
        column->addWidget(label(caption(i), 12, QFont::Normal));
        QLabel* figure = label(QStringLiteral("0"), 18, QFont::Bold);
        // Named by position, figure0 to figure8, so the object name does not change with the
        // language as the key in m_figures does.
        figure->setObjectName(QStringLiteral("figure") + QString::number(i));
        column->addWidget(figure);
        column->addStretch(1);
        m_figures.insert(caption(i), figure);
        // Three to a row: tile 5, 连续天数, lands in row 1, column 2, counting from 0.
        grid->addWidget(tile, int(i / 3), int(i % 3));
    }
    paint(scheme);
}

void StatsFigures::paint(const ColorScheme& scheme)
{
    // The tiles' texts take the tile's ink.
    for (QWidget* tile : m_tiles) {
        QPalette palette = tile->palette();
        palette.setColor(QPalette::Window, QColor(scheme.primaryContainer));
        palette.setColor(QPalette::WindowText, QColor(scheme.onPrimaryContainer));
        tile->setPalette(palette);
    }
}

void StatsFigures::setFigures(const RecordStats& stats, qint64 merit)
{
    const auto set = [this](const QString& caption, const QString& text, const QString& spoken = {}) {
        // value() gives null for an unknown caption and the next line uses the result, so a
        // caption set below must also stand in captions, letter for letter.
        QLabel* figure = m_figures.value(caption);
        figure->setText(text);
        // A screen reader hears the caption with the figure; spoken replaces the shown text where
        // that would read badly, as with a dash or a line break.
        figure->setAccessibleName(caption + QStringLiteral(": ") + (spoken.isEmpty() ? text : spoken));
    };
    set(tr("今日"), grouped(stats.today));
    set(tr("本周"), grouped(stats.week));
    set(tr("本月"), grouped(stats.month));
    set(tr("累计"), grouped(stats.total));
    set(tr("当前功德"), grouped(merit));
    set(tr("连续天数"), tr("%1 天").arg(stats.streak));
    set(tr("最长连续"), tr("%1 天").arg(stats.longestStreak));
    // An invalid date stands for no best day: the tile then shows a dash, read out as 尚无记录.
    // Otherwise the count stands over its date on two lines, and is spoken as one phrase.
    if (stats.bestDay.isValid())
        set(tr("最多一天"),
            QStringLiteral("%1\n%2").arg(grouped(stats.bestDayKnocks), stats.bestDay.toString(Qt::ISODate)),
            tr("%1 次，%2").arg(grouped(stats.bestDayKnocks), stats.bestDay.toString(Qt::ISODate)));
    else
        set(tr("最多一天"), QStringLiteral("—"), tr("尚无记录"));
    if (stats.since.isValid())
        set(tr("记录始于"), stats.since.toString(Qt::ISODate));
    else
        set(tr("记录始于"), QStringLiteral("—"), tr("尚无记录"));
}

} // namespace klb
