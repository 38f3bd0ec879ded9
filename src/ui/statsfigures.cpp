#include "statsfigures.h"

#include "fonts.h"
#include "grouped.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace klb {

namespace {

const QStringList captions = {QStringLiteral("今日"),     QStringLiteral("本周"),     QStringLiteral("本月"),
                              QStringLiteral("累计"),     QStringLiteral("当前功德"), QStringLiteral("连续天数"),
                              QStringLiteral("最长连续"), QStringLiteral("最多一天"), QStringLiteral("记录始于")};

QLabel* label(const QString& text, int size, QFont::Weight weight, QRgb colour)
{
    auto* l = new QLabel(text);
    l->setTextFormat(Qt::PlainText);
    l->setFont(Fonts::ui(size, weight));
    // From the top: a tile beside a taller one keeps its caption and figure in line with it.
    l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    QPalette palette = l->palette();
    palette.setColor(QPalette::WindowText, QColor(colour));
    l->setPalette(palette);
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
    for (int i = 0; i < int(captions.size()); ++i) {
        auto* tile = new QWidget;
        tile->setAutoFillBackground(true);
        QPalette palette = tile->palette();
        palette.setColor(QPalette::Window, QColor(scheme.primaryContainer));
        tile->setPalette(palette);
        auto* column = new QVBoxLayout(tile);
        column->setContentsMargins(6, 8, 6, 8);
        column->setSpacing(2);
        column->addWidget(label(captions[i], 12, QFont::Normal, scheme.onPrimaryContainer));
        QLabel* figure = label(QStringLiteral("0"), 18, QFont::Bold, scheme.onPrimaryContainer);
        figure->setObjectName(QStringLiteral("figure") + QString::number(i));
        column->addWidget(figure);
        column->addStretch(1);
        m_figures.insert(captions[i], figure);
        grid->addWidget(tile, i / 3, i % 3);
    }
}

void StatsFigures::setFigures(const RecordStats& stats, qint64 merit)
{
    const auto set = [this](const QString& caption, const QString& text, const QString& spoken = {}) {
        QLabel* figure = m_figures.value(caption);
        figure->setText(text);
        figure->setAccessibleName(caption + QStringLiteral(": ") + (spoken.isEmpty() ? text : spoken));
    };
    set(QStringLiteral("今日"), grouped(stats.today));
    set(QStringLiteral("本周"), grouped(stats.week));
    set(QStringLiteral("本月"), grouped(stats.month));
    set(QStringLiteral("累计"), grouped(stats.total));
    set(QStringLiteral("当前功德"), grouped(merit));
    set(QStringLiteral("连续天数"), QStringLiteral("%1 天").arg(stats.streak));
    set(QStringLiteral("最长连续"), QStringLiteral("%1 天").arg(stats.longestStreak));
    if (stats.bestDay.isValid())
        set(QStringLiteral("最多一天"),
            QStringLiteral("%1\n%2").arg(grouped(stats.bestDayKnocks)).arg(stats.bestDay.toString(Qt::ISODate)),
            QStringLiteral("%1 次，%2").arg(grouped(stats.bestDayKnocks)).arg(stats.bestDay.toString(Qt::ISODate)));
    else
        set(QStringLiteral("最多一天"), QStringLiteral("—"), QStringLiteral("尚无记录"));
    if (stats.since.isValid())
        set(QStringLiteral("记录始于"), stats.since.toString(Qt::ISODate));
    else
        set(QStringLiteral("记录始于"), QStringLiteral("—"), QStringLiteral("尚无记录"));
}

} // namespace klb
