/*
 * Builds the about screen, asks for the installed version and then for the latest one, and offers
 * the product page when they differ. The top bar holds the way back and the icon credit; the row
 * below holds painted entries that act as links or as plain text. Clicks on links end in
 * openLink(), which shows a notice when the address could not be opened. The installed version
 * must be known before the lookup starts, because m_version is what its answer is compared with.
 */
#include "aboutpage.h"

#include "accessibility.h"
#include "appmetadata.h"
#include "backbutton.h"
#include "dialogoverlay.h"
#include "facepalette.h"
#include "focusring.h"
#include "fonts.h"
#include "futurewatch.h"
#include "messages.h"
#include "navigator.h"
#include "presskeys.h"
#include "svgimage.h"
#include "topbar.h"
#include "urlopener.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace klb {

namespace {

// Click feedback on the face: a wash of its ink on hover, deeper when pressed;
// a ring of it while the keyboard focus is on it.
void paintFeedback(QPainter& p, const QAbstractButton& button, const QRectF& area, bool round)
{
    // The ring is drawn before the early return below, so keyboard focus shows without the mouse
    // being near.
    const QColor ink = button.palette().color(QPalette::WindowText);
    if (round)
        FocusRing::paintRoundFor(button, p, area, ink);
    else
        FocusRing::paintFor(button, p, area, 6, ink);
    if (!button.isDown() && !button.underMouse())
        return;
    p.setPen(Qt::NoPen);
    p.setBrush(FacePalette::wash(button, button.isDown() ? 56 : 24));
    if (round)
        p.drawEllipse(area);
    else
        p.drawRoundedRect(area, 6, 6);
}

// An icon, a 5 px gap and a text in the face's ink; clickable when it has an action.
class AboutEntry final : public QAbstractButton {
public:
    AboutEntry(const QString& iconPath, const QString& text, QWidget* parent)
        : QAbstractButton(parent)
        , m_icon(iconPath, Qt::white)
    {
        // Before anything asks for its accessible interface.
        Accessibility::setRole(this, QAccessible::Link);
        setText(text);
        setFont(Fonts::ui(14));
        setAttribute(Qt::WA_Hover);
        // The key handler stays in place when the entry becomes plain text, so it has to ask
        // m_clickable at each press.
        new PressKeys(this, [this] {
            if (m_clickable)
                click();
        });
    }
    // Cursor, keyboard focus and spoken role change together, so an entry without an action
    // neither looks, tabs nor reads like a link.
    void setClickable(bool clickable)
    {
        m_clickable = clickable;
        setCursor(clickable ? Qt::PointingHandCursor : Qt::ArrowCursor);
        setFocusPolicy(clickable ? Qt::TabFocus : Qt::NoFocus);
        Accessibility::setRole(this, clickable ? QAccessible::Link : QAccessible::StaticText);
    }
    QSize sizeHint() const override
    {
        // The width is icon, gap, text and padding on both sides: a text 60 px wide needs 15 + 5 +
        // 60 + 12 = 92. It must agree with the positions in paintEvent().
        return {iconBox + gap + fontMetrics().horizontalAdvance(text()) + 2 * padding, 36};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (m_clickable)
            paintFeedback(p, *this, QRectF(rect()), false);
        const int y = (height() - iconBox) / 2;
        const QColor ink = palette().color(QPalette::WindowText);
        // The ink follows the palette, so the icon is rebuilt only when the colour has changed
        // since the last paint. It starts white.
        if (m_icon.tint() != ink)
            m_icon = SvgImage(m_icon.path(), ink);
        m_icon.paint(p, QRectF(padding, y, iconBox, iconBox));
        p.setPen(ink);
        // drawText() does not interpret markup, so a version string appears letter for letter. The
        // text starts at 6 + 15 + 5 = 26 px.
        p.drawText(QRect(padding + iconBox + gap, 0, width(), height()), Qt::AlignVCenter | Qt::TextSingleLine, text());
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        // Without the base call the button never goes down, so the release that follows makes no
        // click.
        if (m_clickable)
            QAbstractButton::mousePressEvent(event);
    }

private:
    static constexpr int iconBox = 15;
    static constexpr int gap = 5;
    static constexpr int padding = 6;
    SvgImage m_icon;
    bool m_clickable = true;
};

class FishButton final : public QAbstractButton {
public:
    explicit FishButton(QWidget* parent)
        : QAbstractButton(parent)
        , m_icon(QStringLiteral(":/assets/icon/fish/fish.svg"))
    {
        setFixedSize(56, 56);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        // With no Q_OBJECT here, tr() would look the text up under QAbstractButton; the context is
        // therefore named.
        setAccessibleName(QCoreApplication::translate("klb", "图标来源"));
        setToolTip(QCoreApplication::translate("klb", "打开图标来源网页"));
        Accessibility::setRole(this, QAccessible::Button);
        new PressKeys(this, [this] { click(); });
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // One pixel is kept free on each side so that the smoothed edge of the circle is not cut
        // off by the widget.
        paintFeedback(p, *this, QRectF(rect()).adjusted(1, 1, -1, -1), true);
        m_icon.paint(p, QRectF(3, 3, 50, 50));
    }

private:
    SvgImage m_icon;
};

} // namespace

AboutPage::AboutPage(Navigator& navigator, AppMetadata& metadata, UrlOpener& urls, VersionLookup lookup, Links links,
                     QWidget* parent)
    : QWidget(parent)
    , m_navigator(navigator)
    , m_urls(urls)
    , m_lookup(std::move(lookup))
    , m_links(std::move(links))
{
    setObjectName(QStringLiteral("aboutPage"));

    auto* topBar = new TopBar(tr("关于"), this);
    auto* back = new BackButton(topBar);
    back->setObjectName(QStringLiteral("backButton"));
    topBar->setLeading(back);
    // The screen itself takes no focus; opening it puts the focus on the way back.
    setFocusProxy(back);
    auto* fish = new FishButton(topBar);
    fish->setObjectName(QStringLiteral("fishButton"));
    topBar->addTrailing(fish);
    connect(back, &QAbstractButton::clicked, this, [this] { m_navigator.pop(); });
    connect(fish, &QAbstractButton::clicked, this, [this] { openLink(m_links.iconCredit); });

    auto* body = new QWidget(this);
    auto* row = new QHBoxLayout(body);
    row->setSpacing(4);
    row->addStretch(1);
    // The lambda captures everything by reference and is used only inside the constructor. The
    // click handler it connects outlives it and so copies the URL.
    const auto addEntry = [&](const QString& icon, const QString& text, const QString& name, const QUrl& url) {
        auto* entry = new AboutEntry(icon, text, body);
        entry->setObjectName(name);
        // An empty URL turns the entry into plain text. The version entry relies on this: it
        // passes none and gets its text later from redraw().
        if (url.isEmpty())
            entry->setClickable(false);
        else
            connect(entry, &QAbstractButton::clicked, this, [this, url] { openLink(url); });
        row->addWidget(entry);
        return entry;
    };
    addEntry(QStringLiteral(":/assets/svg/about.svg"), tr("隐私政策"), QStringLiteral("privacyEntry"), m_links.privacy);
    addEntry(QStringLiteral(":/assets/svg/official.svg"), tr("产品官网"), QStringLiteral("productEntry"),
             m_links.product);
    addEntry(QStringLiteral(":/assets/svg/official.svg"), tr("作者官网"), QStringLiteral("authorEntry"),
             m_links.author);
    auto* versionEntry =
        addEntry(QStringLiteral(":/assets/svg/version.svg"), QString(), QStringLiteral("versionEntry"), {});
    row->addStretch(1);
    m_versionEntry = versionEntry;

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(topBar);
    column->addWidget(body, 1);

    // Before the first build: ask for the installed version, then look up
    // the latest one. Answers that come after the screen closed find no one.
    FutureWatch::then(this, metadata.productVersion(), [this](const QString& productVersion) {
        // Build metadata after the plus sign is cut off: "1.4.2+37" becomes "1.4.2".
        m_version = productVersion.section(u'+', 0, 0);
        redraw();
        // Started only here, inside the first answer. Run side by side, the latest version could
        // arrive while m_version is still empty and would then count as different.
        FutureWatch::then(this, m_lookup(), [this](const QString& latest) { latestVersionArrived(latest); });
    });
    navigator.applyFace(this, [this](const FaceColours& face) { FacePalette::apply(*this, face); });
    // Sets the entry from m_version, which is empty until the installed version has arrived.
    redraw();
}

void AboutPage::redraw()
{
    m_versionEntry->setText(m_version);
    // The entry's size hint depends on its text, so the row has to be laid out again.
    m_versionEntry->updateGeometry();
}

void AboutPage::latestVersionArrived(const QString& latest)
{
    // An empty answer means there is nothing to offer, and the screen stays quiet. The comparison
    // is of text, not of order: any other string prompts, so "1.5.0" does against "1.4.2".
    if (latest.isEmpty() || latest == m_version)
        return;
    showUpdatePrompt(latest);
}

void AboutPage::showUpdatePrompt(const QString& latest)
{
    auto* dialog = new DialogOverlay(m_navigator.scheme(), tr("升级提示"), tr("有最新版本 v") + latest);
    dialog->setObjectName(QStringLiteral("updateDialog"));
    // Agreeing only opens the product page; nothing is downloaded or installed from here.
    dialog->addButton(tr("确认升级"), [this, dialog] {
        dialog->dismiss();
        openLink(m_links.product);
    });
    m_navigator.showDialog(dialog);
}

void AboutPage::openLink(const QUrl& url)
{
    if (!m_urls.open(url))
        m_navigator.showNotice(Messages::text(Message::noBrowser));
}

// Fills the whole area with the face's background before the children paint over it.
void AboutPage::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), palette().color(QPalette::Window));
}

} // namespace klb
