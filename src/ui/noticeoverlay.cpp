#include "noticeoverlay.h"

#include "announcer.h"
#include "fonts.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QPushButton>
#include <QTextLayout>

#include <cmath>
#include <utility>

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
    showText(text, {}, {}, displayMs);
}

void NoticeOverlay::showText(const QString& text, const QString& action, std::function<void()> run, int ms)
{
    m_run = std::move(run);
    const bool acts = !action.isEmpty();
    if (acts && !m_action) {
        auto* button = new QPushButton(this);
        button->setObjectName(QStringLiteral("noticeAction"));
        button->setFlat(true);
        button->setCursor(Qt::PointingHandCursor);
        QPalette colours = button->palette();
        colours.setColor(QPalette::ButtonText, QColor(m_scheme.inversePrimary));
        button->setPalette(colours);
        connect(button, &QPushButton::clicked, this, [this] {
            const std::function<void()> run = std::exchange(m_run, {});
            hide();
            if (run)
                run();
        });
        m_action = button;
    }
    if (m_action) {
        m_action->setText(action);
        m_action->setVisible(acts);
    }
    // Clicks go through to what is below unless there is a button to take them.
    setAttribute(Qt::WA_TransparentForMouseEvents, !acts);
    m_hideTimer.setInterval(ms);
    m_text = text;
    if (parentWidget())
        place(parentWidget()->rect());
    // The button that raised it may go with what it is in (重置's 确定, its dialog closing in the same click):
    // placed again once the click is over, clear only of what is still there.
    QTimer::singleShot(0, this, [this] {
        if (isVisible() && parentWidget())
            place(parentWidget()->rect());
    });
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
    if (m_action) {
        QPalette colours = m_action->palette();
        colours.setColor(QPalette::ButtonText, QColor(m_scheme.inversePrimary));
        m_action->setPalette(colours);
    }
    update();
}

void NoticeOverlay::place(const QRect& area)
{
    const int most = std::max(0, area.width() - 24);
    const int textWidth = QFontMetrics(font()).horizontalAdvance(m_text);
    const int actionWidth = actionShown() ? m_action->sizeHint().width() + paddingX : 0;
    const int width = std::min(textWidth + actionWidth + 2 * paddingX, most);
    // Wrapped inside the window, a long one grows upwards from where a short one sits.
    m_lines = layOut(std::max(1, width - actionWidth - 2 * paddingX));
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
    if (actionShown()) {
        const QSize button = m_action->sizeHint();
        m_action->setGeometry(box.width() - paddingX / 2 - button.width(), (box.height() - button.height()) / 2,
                              button.width(), button.height());
    }
}

QString NoticeOverlay::spokenText() const
{
    return actionShown() ? m_text + QStringLiteral(" · ") + m_action->text() : m_text;
}

bool NoticeOverlay::actionShown() const
{
    return m_action && !m_action->isHidden();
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
