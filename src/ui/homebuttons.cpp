/*
 * Lays out four icon buttons in a row and passes their clicks on as signals of the row, deciding
 * nothing itself about what a click does. State comes back through the setters, by which the owner
 * sets the sound and auto-knock switches. The row does not follow its parent's size: place() works
 * out the corner when it is called.
 */
#include "homebuttons.h"

#include "iconbutton.h"

#include <QHBoxLayout>

namespace klb {

namespace {
constexpr QLatin1StringView soundIcon(":/assets/svg/sound.svg");
constexpr QLatin1StringView muteIcon(":/assets/svg/mute.svg");
constexpr int margin = 8;
} // namespace

HomeButtons::HomeButtons(QWidget* parent)
    : QWidget(parent)
    , m_reset(new IconButton(QStringLiteral(":/assets/svg/reset.svg")))
    , m_autoKnock(new IconButton(QStringLiteral(":/assets/svg/loop.svg")))
    , m_sound(new IconButton(soundIcon))
    , m_about(new IconButton(QStringLiteral(":/assets/svg/about.svg")))
{
    m_reset->setObjectName(QStringLiteral("resetButton"));
    m_autoKnock->setObjectName(QStringLiteral("autoKnockButton"));
    m_sound->setObjectName(QStringLiteral("soundButton"));
    m_about->setObjectName(QStringLiteral("aboutButton"));
    m_reset->setAccessibleName(tr("重置"));
    m_autoKnock->setAccessibleName(tr("自动叩灵板"));
    m_sound->setAccessibleName(tr("声音"));
    m_about->setAccessibleName(tr("关于"));
    m_reset->setToolTip(tr("重置"));
    m_autoKnock->setSwitch(tr("开启自动叩灵板"), tr("关闭自动叩灵板"));
    m_sound->setSwitch(tr("打开声音"), tr("关闭声音"));
    // Has to come after setSwitch(), which makes the button checkable; before that setChecked()
    // would do nothing. It matches the sound icon the button was built with.
    m_sound->setChecked(true);
    m_about->setToolTip(tr("关于"));
    connect(m_reset, &IconButton::clicked, this, &HomeButtons::resetClicked);
    connect(m_autoKnock, &IconButton::clicked, this, &HomeButtons::autoKnockClicked);
    connect(m_sound, &IconButton::clicked, this, &HomeButtons::soundClicked);
    connect(m_about, &IconButton::clicked, this, &HomeButtons::aboutClicked);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    // The buttons were made without a parent; adding them to this widget's layout makes them its
    // children, and so its to delete.
    for (QWidget* button : buttons())
        row->addWidget(button);
    adjustSize();
}

void HomeButtons::setSoundOn(bool on)
{
    // The icon is set apart from the checked state, since checking a button changes its tooltip
    // but not its picture.
    m_sound->setIconPath(on ? QString(soundIcon) : QString(muteIcon));
    m_sound->setChecked(on);
}

void HomeButtons::setFace(const FaceColours& face)
{
    for (IconButton* button : {m_reset, m_autoKnock, m_sound, m_about})
        button->setFace(face);
}

void HomeButtons::setAutoKnockOn(bool on)
{
    m_autoKnock->setChecked(on);
}

void HomeButtons::setAutoKnockStateShown(bool shown)
{
    m_autoKnock->setShowsState(shown);
}

void HomeButtons::place()
{
    // Four buttons of 29 with three gaps of 6 make 134 × 29, so in a 400 × 600 parent the row
    // lands at (258, 563). It needs a parent, and another call after each resize of it.
    const QSize size = sizeHint();
    const QWidget* screen = parentWidget();
    setGeometry(screen->width() - size.width() - margin, screen->height() - size.height() - margin, size.width(),
                size.height());
    raise();
}

QList<QWidget*> HomeButtons::buttons() const
{
    return {m_reset, m_autoKnock, m_sound, m_about};
}

} // namespace klb
