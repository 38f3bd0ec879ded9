/*
 * Builds a modal card over a scrim and keeps its size, colours and keyboard focus in step with
 * what is added to it. Controls go into m_fields and buttons into m_buttonList; setScheme
 * recolours from these lists and focusNextPrevChild walks them, so a control missing from them is
 * left out of both. Whatever may change the card's height ends in placeCard, which gives the
 * message the room left by the rest. Escape and presses on the scrim meet in dismiss, which works
 * once per dialog.
 */
#include "dialogoverlay.h"

#include "dialogbutton.h"
#include "fonts.h"
#include "presskeys.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace klb {

namespace {

// Room kept between the card and the window's edges.
constexpr int edge = 16;

// A run this long with nowhere to break (a version text from outside, say) would run off the card: it gets a
// zero-width space, where lines may break, every so many characters. Chinese text breaks between any two
// characters and never has such runs.
QString breakable(const QString& text)
{
    // A run of 70 Latin letters gets a break before its 33rd and 65th. Units from 0x2E80 up reset
    // the count, and as surrogates are among them, no pair is split.
    constexpr int longRun = 32;
    QString out;
    out.reserve(text.size());
    int run = 0;
    for (const QChar c : text) {
        run = c.isSpace() || c.unicode() >= 0x2E80 ? 0 : run + 1;
        if (run > longRun) {
            out += QChar(0x200B);
            run = 1;
        }
        out += c;
    }
    return out;
}

} // namespace

// Only the label gets the broken-up text; m_messageText keeps the original, so message() returns
// it without zero-width spaces. m_message and m_buttons start without a parent and are taken over
// by the scroll area and the card's layout below.
DialogOverlay::DialogOverlay(const ColorScheme& scheme, const QString& title, const QString& message, QWidget* parent)
    : QWidget(parent)
    , m_scheme(scheme)
    , m_card(new DialogCard(scheme, this))
    , m_title(new QLabel(title, m_card))
    , m_message(new QLabel(breakable(message)))
    , m_messageArea(new QScrollArea(m_card))
    , m_messageText(message)
    , m_buttons(new QHBoxLayout)
{
    setFocusPolicy(Qt::StrongFocus);
    setObjectName(QStringLiteral("dialog"));
    m_card->setObjectName(QStringLiteral("dialogCard"));

    // Text may come from outside; never let it be read as markup.
    for (QLabel* label : {m_title, m_message}) {
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        label->setTextInteractionFlags(Qt::NoTextInteraction);
    }
    m_title->setObjectName(QStringLiteral("dialogTitle"));
    m_message->setObjectName(QStringLiteral("dialogMessage"));
    m_title->setFont(Fonts::ui(24));
    m_message->setFont(Fonts::ui(14));

    auto* layout = new QVBoxLayout(m_card);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(16);
    layout->addWidget(m_title);
    m_messageArea->setObjectName(QStringLiteral("dialogMessageArea"));
    m_messageArea->setFrameShape(QFrame::NoFrame);
    m_messageArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_messageArea->setWidgetResizable(true);
    m_messageArea->setFocusPolicy(Qt::NoFocus);
    m_messageArea->viewport()->setAutoFillBackground(false);
    m_messageArea->setWidget(m_message);
    // Has to follow setWidget(), which turns the label's background filling on; otherwise the
    // label would cover the card's tint.
    m_message->setAutoFillBackground(false);
    layout->addWidget(m_messageArea);
    m_buttons->setSpacing(8);
    // The stretch ahead of the buttons pushes them to the right edge.
    m_buttons->addStretch(1);
    layout->addSpacing(8);
    layout->addLayout(m_buttons);
    setScheme(scheme);
}

// Also run after each added field, with m_scheme itself as the argument, to colour the newcomer;
// it must therefore stay harmless to repeat.
void DialogOverlay::setScheme(const ColorScheme& scheme)
{
    m_scheme = scheme;
    m_card->setScheme(scheme);
    const auto ink = [](QWidget* widget, QRgb colour) {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::WindowText, QColor(colour));
        widget->setPalette(palette);
    };
    ink(m_title, scheme.onSurface);
    ink(m_message, scheme.onSurfaceVariant);
    for (DialogButton* button : std::as_const(m_buttonList))
        button->setPrimary(QColor(scheme.primary));
    for (QCheckBox* box : std::as_const(m_checkBoxes)) {
        ink(box, scheme.onSurface);
        box->setStyleSheet(
            QStringLiteral("QCheckBox { padding: 4px; border: 2px solid transparent; border-radius: 6px; }"
                           " QCheckBox:focus { border-color: %1; }")
                .arg(QColor(scheme.primary).name()));
    }
    // A name's field: its text and ground from the scheme, so that it reads in either.
    for (QWidget* field : std::as_const(m_fields)) {
        // Check boxes are in m_fields too, through addCheckBox, and already have their colours
        // from the loop above.
        if (qobject_cast<QCheckBox*>(field))
            continue;
        QPalette palette = field->palette();
        palette.setColor(QPalette::Text, QColor(scheme.onSurface));
        palette.setColor(QPalette::Base, QColor(scheme.surface));
        field->setPalette(palette);
    }
    update();
}

QPushButton* DialogOverlay::addButton(const QString& text, std::function<void()> action)
{
    auto* button = new DialogButton(text, m_card);
    button->setObjectName(text);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(Fonts::ui(14, QFont::Medium));
    button->setFlat(true);
    button->setPrimary(QColor(m_scheme.primary));
    // The m_closing test drops clicks that arrive once dismissal has begun, and an empty action
    // makes a button that does nothing.
    connect(button, &QPushButton::clicked, this, [this, action = std::move(action)] {
        if (!m_closing && action)
            action();
    });
    new PressKeys(button, [button] { button->click(); });
    m_buttons->addWidget(button);
    m_buttonList.append(button);
    // Focus given to the overlay goes to the first button added, so the order of the addButton
    // calls also picks the default.
    if (m_buttonList.size() == 1)
        setFocusProxy(button);
    placeCard();
    return button;
}

QCheckBox* DialogOverlay::addCheckBox(const QString& text)
{
    auto* box = new QCheckBox(text, m_card);
    box->setObjectName(text);
    box->setAccessibleName(text);
    box->setFont(Fonts::ui(14));
    // Listed before setScheme so that the box gets its ink and focus border; addField then places
    // it and puts it in the focus ring.
    m_checkBoxes.append(box);
    setScheme(m_scheme);
    addField(box);
    return box;
}

void DialogOverlay::addField(QWidget* field)
{
    auto* layout = static_cast<QVBoxLayout*>(m_card->layout());
    // Above the spacing and the row of buttons.
    layout->insertWidget(layout->indexOf(m_messageArea) + 1 + int(m_fields.size()), field);
    m_fields.append(field);
    setScheme(m_scheme);
    placeCard();
}

QString DialogOverlay::title() const
{
    return m_title->text();
}

QString DialogOverlay::message() const
{
    return m_messageText;
}

void DialogOverlay::dismiss()
{
    // The flag is set before hide() and closed(), so a handler that calls dismiss() again returns
    // here. It is never cleared: a dismissed dialog cannot be dismissed a second time, and its
    // buttons stay inert.
    if (m_closing)
        return;
    m_closing = true;
    hide();
    emit closed();
}

void DialogOverlay::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    QColor scrim(m_scheme.scrim);
    scrim.setAlphaF(0.54f);
    p.fillRect(rect(), scrim);
}

void DialogOverlay::mousePressEvent(QMouseEvent* event)
{
    // Accepted wherever it lands, so that no press reaches the widgets under the scrim.
    event->accept();
    if (!m_card->geometry().contains(event->position().toPoint())) {
        dismiss();
    }
}

void DialogOverlay::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        dismiss();
        return;
    }
    event->accept(); // nothing below a modal dialog sees keys
}

void DialogOverlay::showEvent(QShowEvent* event)
{
    // Keeps the first widget found outside the dialog, so a later show does not replace it. The
    // QPointer turns null if that widget is destroyed in the meantime.
    if (!m_focusBefore && !isAncestorOf(QApplication::focusWidget()))
        m_focusBefore = QApplication::focusWidget();
    QWidget::showEvent(event);
}

// Returns true even when nothing can take the focus: false would let Qt carry the search on
// outside the dialog. The ring is rebuilt at each Tab, so hidden, disabled or unfocusable controls
// drop out and come back as their state changes.
bool DialogOverlay::focusNextPrevChild(bool next)
{
    QList<QWidget*> ring;
    for (QWidget* control : m_fields + QList<QWidget*>(m_buttonList.begin(), m_buttonList.end())) {
        if (control->isVisibleTo(this) && control->isEnabled() && control->focusPolicy() & Qt::TabFocus)
            ring.append(control);
    }
    if (ring.isEmpty())
        return true;
    const qsizetype at = ring.indexOf(QApplication::focusWidget());
    const qsizetype count = ring.size();
    // Going back adds count - 1 rather than subtracting 1, which keeps the remainder from being
    // negative: with 3 controls, back from 0 gives (0 + 2) % 3 = 2. When the focus is outside the
    // ring, Tab starts at the first and Shift+Tab at the last.
    const qsizetype to = at < 0 ? (next ? 0 : count - 1) : (at + (next ? 1 : count - 1)) % count;
    ring[to]->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void DialogOverlay::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeCard();
}

int DialogOverlay::cardHeight(int width) const
{
    // heightForWidth() gives -1 for a layout whose height does not depend on its width; the size
    // hint then stands in.
    const int height = m_card->layout()->heightForWidth(width);
    return height > 0 ? height : m_card->sizeHint().height();
}

void DialogOverlay::placeCard()
{
    // A 480 px wide window gives a 400 px card, a 700 px one the limit of 560, and a 300 px one
    // the minimum of 280.
    const int width = std::clamp(this->width() - 80, 280, 560);
    const QMargins margins = m_card->layout()->contentsMargins();
    const int natural = m_message->heightForWidth(width - margins.left() - margins.right());
    // The message gets its full wrapped height first, since cardHeight counts the area at its
    // fixed height and the overflow below is measured from that.
    m_messageArea->setFixedHeight(natural);
    int height = cardHeight(width);
    // The title and the buttons stay in the window; the message gives up the room, down to a line or two.
    if (const int room = this->height() - 2 * edge; height > room) {
        // With 368 px of room, a 500 px card and a 300 px message, the message shrinks by 132 to
        // 168. It never goes below two lines, or its own height if that is less.
        const int least = std::min(natural, 2 * m_message->fontMetrics().lineSpacing());
        m_messageArea->setFixedHeight(std::max(least, natural - (height - room)));
        height = cardHeight(width);
    }
    // If the card is still too tall, its top stays at edge and the excess runs off the bottom.
    m_card->setGeometry((this->width() - width) / 2, std::max(edge, (this->height() - height) / 2), width, height);
}

} // namespace klb
