#include "statsfigures.h"

#include "fonts.h"
#include "grouped.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <array>
#include <string_view>

namespace klb {

namespace {

// Made at compile time, not as a list of strings when the library loads.
constexpr std::array<std::u16string_view, 9> captions{u"今日",     u"本周",     u"本月",     u"累计",    u"当前功德",
                                                      u"连续天数", u"最长连续", u"最多一天", u"记录始于"};

QString caption(std::size_t i)
{
    return QString::fromUtf16(captions[i].data(), qsizetype(captions[i].size()));
}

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
    for (std::size_t i = 0; i < captions.size(); ++i) {
        auto* tile = new QWidget;
        tile->setAutoFillBackground(true);
        QPalette palette = tile->palette();
        palette.setColor(QPalette::Window, QColor(scheme.primaryContainer));
        tile->setPalette(palette);
        auto* column = new QVBoxLayout(tile);
        column->setContentsMargins(6, 8, 6, 8);
        column->setSpacing(2);
        column->addWidget(label(caption(i), 12, QFont::Normal, scheme.onPrimaryContainer));
        QLabel* figure = label(QStringLiteral("0"), 18, QFont::Bold, scheme.onPrimaryContainer);
        figure->setObjectName(QStringLiteral("figure") + QString::number(i));
        column->addWidget(figure);
        column->addStretch(1);
        m_figures.insert(caption(i), figure);
        grid->addWidget(tile, int(i / 3), int(i % 3));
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
            QStringLiteral("%1\n%2").arg(grouped(stats.bestDayKnocks), stats.bestDay.toString(Qt::ISODate)),
            QStringLiteral("%1 次，%2").arg(grouped(stats.bestDayKnocks), stats.bestDay.toString(Qt::ISODate)));
    else
        set(QStringLiteral("最多一天"), QStringLiteral("—"), QStringLiteral("尚无记录"));
    if (stats.since.isValid())
        set(QStringLiteral("记录始于"), stats.since.toString(Qt::ISODate));
    else
        set(QStringLiteral("记录始于"), QStringLiteral("—"), QStringLiteral("尚无记录"));
}

} // namespace klb
