#include "topbar.h"

#include "fonts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace klb {

TopBar::TopBar(const QString& title, QWidget* parent)
    : QWidget(parent)
    , m_row(new QHBoxLayout)
    , m_title(new QLabel(title))
{
    setObjectName(QStringLiteral("topBar"));
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setTextFormat(Qt::PlainText);
    // In the weight of the merit line below it: the knock screen then draws with one CJK face, and a
    // start loads one (its tables are 2.5 MiB of the process).
    m_title->setFont(Fonts::ui(22, QFont::Bold));
    // Its colours are the screen's face (FacePalette), which the title takes too.

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_row->setContentsMargins(16, 0, 8, 0);
    m_row->setSpacing(8);
    m_row->addWidget(m_title, 1);
    auto* rowHolder = new QWidget(this);
    rowHolder->setFixedHeight(toolbarHeight);
    rowHolder->setLayout(m_row);
    column->addWidget(rowHolder);
}

void TopBar::setLeading(QWidget* widget)
{
    m_row->setContentsMargins(4, 0, 8, 0);
    m_row->insertWidget(0, widget);
}

void TopBar::addTrailing(QWidget* widget)
{
    m_row->addWidget(widget);
}

void TopBar::setBottom(QWidget* widget, int height)
{
    widget->setParent(this);
    widget->setFixedHeight(height);
    layout()->addWidget(widget);
}

void TopBar::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), palette().color(QPalette::Window));
}

} // namespace klb
