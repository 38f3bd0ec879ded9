/*
 * Shows the current practice's name as a flat button that paints itself and opens the menu of
 * practices. It only reads the book and calls setCurrent(): a switch, whether from the menu or a
 * shortcut, comes back as the book's signal to follow(), which renews the text, size and
 * visibility.
 */
#include "practiceswitcher.h"

#include "facecolours.h"
#include "focusring.h"
#include "fonts.h"
#include "practicebook.h"
#include "practicemenu.h"
#include "presskeys.h"

#include <QMenu>
#include <QPainter>
#include <QShortcut>

namespace klb {

namespace {

// After the name: it opens a menu.
const QString opens = QStringLiteral(" ▾");

} // namespace

PracticeSwitcher::PracticeSwitcher(PracticeBook& book, QWidget* parent)
    : QAbstractButton(parent)
    , m_book(book)
    , m_ink(FaceColours::light().ink)
{
    setObjectName(QStringLiteral("practiceSwitcher"));
    setFont(Fonts::ui(14, QFont::Bold));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setToolTip(tr("切换功课"));
    // In line with the merit line below it.
    setContentsMargins(16, 0, 16, 0);
    connect(this, &QAbstractButton::clicked, this, &PracticeSwitcher::openMenu);
    new PressKeys(this, [this] { openMenu(); });
    connect(&m_book, &PracticeBook::listChanged, this, &PracticeSwitcher::follow);
    connect(&m_book, &PracticeBook::currentChanged, this, &PracticeSwitcher::follow);
    follow();
}

// The size hint is measured from the text, so a new name needs updateGeometry() for the layout as
// well as update() for the painting.
void PracticeSwitcher::follow()
{
    setText(m_book.current().name);
    setAccessibleName(tr("当前功课: %1").arg(m_book.current().name));
    setVisible(!m_book.isSingle());
    updateGeometry();
    update();
}

void PracticeSwitcher::openMenu()
{
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("switcherMenu"));
    // popup() returns while the menu is still open, so the menu lives on the heap, is made afresh
    // for each opening and deletes itself on closing.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->setAccessibleName(PracticeMenu::title());
    PracticeMenu::fill(*menu, m_book, this);
    // The current practice under the focus, so arrows start from it.
    for (QAction* entry : menu->actions())
        if (entry->isChecked())
            menu->setActiveAction(entry);
    // The menu starts 4 px left of the name, level with the edge of the focus ring: with the
    // margin of 16, both are at x = 12.
    menu->popup(mapToGlobal(QPoint(contentsRect().left() - 4, height())));
}

void PracticeSwitcher::addKeysTo(QWidget& screen)
{
    for (int place = 1; place <= 9; ++place) {
        auto* key = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + place)), &screen);
        key->setContext(Qt::WidgetWithChildrenShortcut);
        // The place is looked up when the key is pressed, so the keys follow later moves: Ctrl+3
        // takes index 2 of the order at that time, and does nothing while there are only two
        // practices.
        connect(key, &QShortcut::activated, this, [this, place] {
            if (place <= m_book.count())
                m_book.setCurrent(m_book.practices()[size_t(place - 1)].id);
        });
    }
}

QSize PracticeSwitcher::sizeHint() const
{
    const QFontMetrics metrics(font());
    const QMargins margins = contentsMargins();
    return {metrics.horizontalAdvance(text() + opens) + margins.left() + margins.right(), metrics.height() + 4};
}

void PracticeSwitcher::setInk(QColor ink)
{
    m_ink = ink;
    update();
}

void PracticeSwitcher::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setPen(m_ink);
    p.setFont(font());
    const QRect area = contentsRect();
    p.drawText(area, Qt::AlignLeft | Qt::AlignVCenter, text() + opens);
    // Around the name alone, not the whole width of the bar.
    const int width = std::min(area.width(), fontMetrics().horizontalAdvance(text() + opens));
    FocusRing::paintFor(*this, p, QRectF(area.left() - 4, 0, width + 8, height()), 6, m_ink);
}

} // namespace klb
