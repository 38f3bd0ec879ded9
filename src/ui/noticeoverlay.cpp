#include "noticeoverlay.h"

#include "announcer.h"
#include "fonts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QTextLayout>

#include <cmath>

namespace klb {

namespace {
constexpr int paddingX = 16;
constexpr int paddingY = 8;
constexpr int noticeHeight = 48;
// Keeps the notice clear of the floating button row.
constexpr int bottomMargin = 56;
// Between the notice and the control it keeps clear of.
constexpr int gap = 8;
} // namespace

NoticeOverlay::NoticeOverlay(const ColorScheme& scheme, QWidget* parent)
    : QWidget(parent)
    , m_scheme(scheme)
{
    setObjectName(QStringLiteral("notice"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFont(Fonts::ui(14));
    hide();
    m_hideTimer.setSingleShot(true);
    m_hideTimer.setInterval(displayMs);
    connect(&m_hideTimer, &QTimer::timeout, this, &QWidget::hide);
    qApp->installEventFilter(this);
}

bool NoticeOverlay::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress && watched->isWidgetType()) {
        auto* button = qobject_cast<QAbstractButton*>(watched);
        if (button && parentWidget() && parentWidget()->isAncestorOf(button))
            m_pressed = button;
    }
    return QWidget::eventFilter(watched, event);
}

NoticeOverlay::~NoticeOverlay() = default;

void NoticeOverlay::showText(const QString& text)
{
    m_text = text;
    if (parentWidget())
        place(parentWidget()->rect());
    // Showing announces it; a notice that replaces another says so itself.
    if (isVisible())
        Announcer::announce(this);
    else
        show();
    raise();
    update();
    m_hideTimer.start();
}

void NoticeOverlay::setScheme(const ColorScheme& scheme)
{
    m_scheme = scheme;
    update();
}

void NoticeOverlay::place(const QRect& area)
{
    const int most = std::max(0, area.width() - 24);
    const int textWidth = QFontMetrics(font()).horizontalAdvance(m_text);
    const int width = std::min(textWidth + 2 * paddingX, most);
    // Wrapped inside the window, a long one grows upwards from where a short one sits.
    m_lines = layOut(std::max(1, width - 2 * paddingX));
    const int height = std::max(noticeHeight, int(std::ceil(m_lines->boundingRect().height())) + 2 * paddingY);
    QRect box(area.x() + (area.width() - width) / 2, area.bottom() - bottomMargin - height, width, height);
    QWidget* parent = parentWidget();
    // Buttons only: the woodblock, focused and clicked, is the screen itself.
    for (QWidget* control : {QApplication::focusWidget(), static_cast<QWidget*>(m_pressed.data())}) {
        if (!parent || !qobject_cast<QAbstractButton*>(control) || !control->isVisible() ||
            !parent->isAncestorOf(control))
            continue;
        const QRect at(control->mapTo(parent, QPoint()), control->size());
        if (!box.intersects(at.adjusted(0, -gap, 0, gap)))
            continue;
        // Above it where there is room, else below it.
        if (at.top() - gap - height >= area.top())
            box.moveBottom(at.top() - gap - 1);
        else
            box.moveTop(at.bottom() + gap + 1);
    }
    setGeometry(box);
}

std::unique_ptr<QTextLayout> NoticeOverlay::layOut(int width) const
{
    auto layout = std::make_unique<QTextLayout>(m_text, font());
    QTextOption option(Qt::AlignHCenter);
    // Chinese breaks between any two characters; a long path or word anywhere too.
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    layout->beginLayout();
    qreal y = 0;
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout->endLayout();
    return layout;
}

void NoticeOverlay::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(m_scheme.inverseSurface));
    p.drawRoundedRect(QRectF(rect()), 4, 4);
    if (!m_lines)
        return;
    p.setPen(QColor(m_scheme.inverseOnSurface));
    const qreal top = (height() - m_lines->boundingRect().height()) / 2;
    m_lines->draw(&p, QPointF(paddingX, top));
}

} // namespace klb
