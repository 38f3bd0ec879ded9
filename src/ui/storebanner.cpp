/*
 * Paints a strip that reports trouble with saving or with the sync folder, and hides it when there
 * is none or it was dismissed. The store's listener, the setters and dismiss() note a change and
 * call follow(), which picks the message, the buttons and the visibility. Trouble with the stores
 * goes before the sync folder's. Colours are fetched when the strip is first to be shown; until
 * then m_background is 0.
 */
#include "storebanner.h"

#include "fonts.h"
#include "messages.h"
#include "syncedcounts.h"

#include <QColor>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace klb {

namespace {

// Leaves out the colour's own alpha and uses the argument, from 0 to 255: 31 is about 12 % and 61
// about 24 %.
QString css(QRgb colour, int alpha = 255)
{
    return QStringLiteral("rgba(%1, %2, %3, %4)").arg(qRed(colour)).arg(qGreen(colour)).arg(qBlue(colour)).arg(alpha);
}

} // namespace

StoreBanner::StoreBanner(SchemeSource scheme, MeritStore& store, QWidget* parent)
    : QWidget(parent)
    , m_scheme(std::move(scheme))
    , m_store(store)
    , m_message(new QLabel(this))
    , m_startAfresh(new QPushButton(tr("另存旧文件，重新计数"), this))
    , m_dismiss(new QPushButton(tr("关闭"), this))
{
    setObjectName(QStringLiteral("storeBanner"));
    setAccessibleName(tr("保存提示"));
    m_message->setObjectName(QStringLiteral("storeBannerMessage"));
    // Sync messages can carry a file's name, which must not be read as markup.
    m_message->setTextFormat(Qt::PlainText);
    m_message->setWordWrap(true);
    m_message->setFont(Fonts::ui(14));
    m_startAfresh->setObjectName(QStringLiteral("startAfreshButton"));
    m_startAfresh->setAccessibleName(tr("另存旧文件，重新计数"));
    m_startAfresh->setAccessibleDescription(tr("把无法读取的文件改名留在原处，功德从零开始"));
    m_dismiss->setObjectName(QStringLiteral("dismissBannerButton"));
    m_dismiss->setAccessibleName(tr("关闭提示"));
    for (QPushButton* button : {m_startAfresh, m_dismiss}) {
        button->setFont(Fonts::ui(14, QFont::Bold));
        button->setCursor(Qt::PointingHandCursor);
        button->setFocusPolicy(Qt::StrongFocus);
        // Return presses the focused button too, not only Space.
        button->setAutoDefault(true);
    }
    connect(m_startAfresh, &QPushButton::clicked, this, &StoreBanner::startAfresh);
    connect(m_dismiss, &QPushButton::clicked, this, &StoreBanner::dismiss);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->addStretch(1);
    buttons->addWidget(m_startAfresh);
    buttons->addWidget(m_dismiss);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 10, 12, 8);
    column->setSpacing(4);
    column->addWidget(m_message);
    column->addLayout(buttons);

    // Every report from the store brings a dismissed banner back, since it may be about something
    // new.
    m_store.setHealthListener([this] {
        m_dismissed = false;
        follow();
    });
    follow();
}

StoreBanner::~StoreBanner()
{
    // The listener captures this and would otherwise be called on a destroyed banner. The store
    // therefore has to outlive the banner.
    m_store.setHealthListener({});
}

QString StoreBanner::message() const
{
    return m_message->text();
}

void StoreBanner::setRecordNotSaving(bool notSaving)
{
    m_recordNotSaving = notSaving;
    follow();
}

void StoreBanner::setSyncProblem(const QString& text)
{
    // Repeating the same text does not bring back a banner that was dismissed; a different one
    // does.
    if (text == m_syncProblem)
        return;
    m_syncProblem = text;
    m_dismissed = false;
    follow();
}

// Turns the counts' problem into text: none clears it, one without a file is about the folder, one
// with a file names what was skipped. It runs once at the end for a problem already there.
void StoreBanner::followSync(SyncedCounts& counts)
{
    const auto said = [this, &counts] {
        const ErrorKind kind = counts.problem();
        if (kind == ErrorKind::none)
            setSyncProblem({});
        else if (counts.problemFile().isEmpty())
            setSyncProblem(Messages::text(Message::syncFolderProblem).arg(Messages::of(kind)));
        else
            setSyncProblem(Messages::text(Message::syncFileSkipped).arg(counts.problemFile(), Messages::of(kind)));
    };
    connect(&counts, &SyncedCounts::problemChanged, this, said);
    said();
}

void StoreBanner::follow()
{
    const StoreHealth health = m_store.health();
    const bool unreadable = health == StoreHealth::cannotRead;
    const bool notSaving = health == StoreHealth::cannotWrite || (health == StoreHealth::ok && m_recordNotSaving);
    // After a failed startAfresh() the label says so, and the comparison below keeps follow() from
    // putting the general message back over it.
    if (notSaving)
        m_message->setText(Messages::text(Message::meritNotSaving));
    else if (unreadable && m_message->text() != Messages::text(Message::meritSetAsideFailed))
        m_message->setText(Messages::text(Message::meritUnreadable));
    // The stores' own trouble comes first; the sync folder's is said while they are well.
    const bool syncOnly = !notSaving && !unreadable && !m_syncProblem.isEmpty();
    if (syncOnly)
        m_message->setText(m_syncProblem);
    // Only an unreadable store or a sync problem can be closed. While knocks are not being kept
    // there is no button for it.
    m_startAfresh->setVisible(unreadable);
    m_dismiss->setVisible(unreadable || syncOnly);
    const bool shown = (health != StoreHealth::ok || m_recordNotSaving || syncOnly) && !m_dismissed;
    if (shown && m_background == 0)
        applyScheme();
    setVisible(shown);
}

void StoreBanner::refreshScheme()
{
    // A banner not yet shown needs nothing: it takes the scheme of the moment when it first
    // appears.
    if (m_background == 0)
        return;
    applyScheme();
    update();
}

void StoreBanner::applyScheme()
{
    const ColorScheme& scheme = m_scheme();
    // An opaque colour has its alpha bits set, so even black differs from the 0 that means no
    // scheme yet.
    m_background = scheme.errorContainer;
    // The focused button carries a 2 px ring in the text's colour.
    setStyleSheet(
        QStringLiteral("QLabel { color: %1; }"
                       "QPushButton { color: %1; background: transparent; border: 2px solid transparent;"
                       " border-radius: 16px; padding: 4px 12px; }"
                       "QPushButton:hover { background: %2; }"
                       "QPushButton:pressed { background: %3; }"
                       "QPushButton:focus { border-color: %1; }")
            .arg(css(scheme.onErrorContainer), css(scheme.onErrorContainer, 31), css(scheme.onErrorContainer, 61)));
}

void StoreBanner::startAfresh()
{
    if (!m_store.startAfresh()) {
        m_message->setText(Messages::text(Message::meritSetAsideFailed));
        return;
    }
    // Without this, the text of an earlier failed try would still be in the label and follow()
    // would keep it if the store became unreadable again.
    m_message->clear();
    follow();
}

void StoreBanner::dismiss()
{
    m_dismissed = true;
    follow();
}

void StoreBanner::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), QColor(m_background));
}

} // namespace klb
