/*
 * Paints a short message in a rounded box near the parent's bottom edge and hides it when a
 * single-shot timer runs out. showText() stores the text before it calls place(), which derives
 * the width from it. Nothing here follows the parent's size, so place() has to be called again
 * after a resize.
 */
#include "noticeoverlay.h"

#include "announcer.h"
#include "fonts.h"

#include <QFontMetrics>
#include <QPainter>

namespace klb {

namespace {
constexpr int paddingX = 16;
constexpr int noticeHeight = 48;
// Keeps the notice clear of the floating button row.
constexpr int bottomMargin = 56;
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
}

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
    // Starting a running timer begins its interval anew, so a replacing notice gets the full 4000
    // ms.
    m_hideTimer.start();
}

void NoticeOverlay::place(const QRect& area)
{
    const int textWidth = QFontMetrics(font()).horizontalAdvance(m_text);
    // In an area 400 wide, a text of 200 gives a width of 232 at x = 84.
    const int width = std::min(textWidth + 2 * paddingX, std::max(0, area.width() - 24));
    setGeometry(area.x() + (area.width() - width) / 2, area.bottom() - bottomMargin - noticeHeight, width,
                noticeHeight);
}

void NoticeOverlay::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(m_scheme.inverseSurface));
    p.drawRoundedRect(QRectF(rect()), 4, 4);
    p.setPen(QColor(m_scheme.inverseOnSurface));
    p.drawText(rect().adjusted(paddingX, 0, -paddingX, 0), Qt::AlignVCenter | Qt::AlignHCenter | Qt::TextSingleLine,
               m_text);
}

} // namespace klb
