#include "myhomepage.h"

#include "dialogoverlay.h"
#include "fonts.h"
#include "futurewatch.h"
#include "iconbutton.h"
#include "navigator.h"
#include "palette.h"
#include "storebanner.h"
#include "topbar.h"
#include "woodblockview.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace klb {

namespace {
const QString soundIcon = QStringLiteral(":/assets/svg/sound.svg");
const QString muteIcon = QStringLiteral(":/assets/svg/mute.svg");
constexpr int buttonMargin = 8;
} // namespace

MyHomePage::MyHomePage(const QString& title, Navigator& navigator, MeritStore& store, const SoundPlayerFactory& sounds,
                       PeriodicTimerFactory timers, QWidget* parent)
    : QWidget(parent)
    , m_title(title)
    , m_navigator(navigator)
    , m_store(store)
    , m_timers(std::move(timers))
    , m_knockPlayer(sounds())
    , m_mantraPlayer(sounds())
    , m_meritLabel(new QLabel)
    , m_storeBanner(new StoreBanner([&navigator]() -> const ColorScheme& { return navigator.scheme(); }, store, this))
    , m_woodblock(new WoodblockView)
    , m_buttonRow(new QWidget(this))
    , m_soundButton(new IconButton(soundIcon))
{
    setObjectName(QStringLiteral("homePage"));
    setFocusPolicy(Qt::StrongFocus);

    auto* topBar = new TopBar(title, this);
    m_meritLabel->setObjectName(QStringLiteral("merit"));
    m_meritLabel->setTextFormat(Qt::PlainText);
    m_meritLabel->setFont(Fonts::ui(16, QFont::Bold));
    m_meritLabel->setContentsMargins(16, 0, 16, 0);
    QPalette meritPalette = m_meritLabel->palette();
    meritPalette.setColor(QPalette::WindowText, Palette::meritText());
    m_meritLabel->setPalette(meritPalette);
    topBar->setBottom(m_meritLabel, 20);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(topBar);
    column->addWidget(m_storeBanner);
    column->addWidget(m_woodblock, 1);
    connect(m_woodblock, &WoodblockView::knocked, this, &MyHomePage::add);

    auto* reset = new IconButton(QStringLiteral(":/assets/svg/reset.svg"));
    auto* loop = new IconButton(QStringLiteral(":/assets/svg/loop.svg"));
    auto* about = new IconButton(QStringLiteral(":/assets/svg/about.svg"));
    reset->setObjectName(QStringLiteral("resetButton"));
    loop->setObjectName(QStringLiteral("autoKnockButton"));
    m_soundButton->setObjectName(QStringLiteral("soundButton"));
    about->setObjectName(QStringLiteral("aboutButton"));
    reset->setToolTip(QStringLiteral("重置"));
    loop->setToolTip(QStringLiteral("自动叩灵板"));
    m_soundButton->setToolTip(QStringLiteral("声音"));
    about->setToolTip(QStringLiteral("关于"));
    connect(reset, &IconButton::clicked, this, &MyHomePage::openResetDialog);
    connect(loop, &IconButton::clicked, this, &MyHomePage::toggleAutoKnock);
    connect(m_soundButton, &IconButton::clicked, this, &MyHomePage::toggleSound);
    connect(about, &IconButton::clicked, this, &MyHomePage::openAbout);
    auto* row = new QHBoxLayout(m_buttonRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    for (IconButton* button : {reset, loop, m_soundButton, about})
        row->addWidget(button);
    m_buttonRow->adjustSize();

    m_knockPlayer->setSource(QStringLiteral("music/qorvane.mp3"));
    m_mantraPlayer->setSource(QStringLiteral("music/the_great_compassion_mantra.mp3"));
    m_mantraPlayer->setLooping(true);
    FutureWatch::then(this, m_store.loadCredit(), [this](qint64 n) {
        m_credit = n;
        redraw();
    });
    FutureWatch::then(this, m_store.loadSound(), [this](bool on) {
        m_soundOn = on;
        redraw();
    });

    build();
}

MyHomePage::~MyHomePage()
{
    m_autoKnockTimer.reset();
}

void MyHomePage::add()
{
    m_store.addCredit();
    FutureWatch::then(this, m_store.loadCredit(), [this](qint64 n) {
        m_credit = n;
        redraw();
    });
    m_knockControl = KnockInstruction::restart;
    redraw();
    if (!m_soundOn)
        return;
    m_knockPlayer->play();
    if (!m_mantraPlaying) {
        m_mantraPlayer->play();
        m_mantraPlaying = true;
        redraw();
    }
}

void MyHomePage::stop()
{
    m_knockPlayer->stop();
    m_mantraPlayer->stop();
    m_mantraPlaying = false;
}

void MyHomePage::toggleAutoKnock()
{
    if (!m_autoKnockTimer) {
        m_navigator.showNotice(QStringLiteral("已开启自动叩灵板"));
        m_autoKnockTimer = m_timers(autoKnockPeriod, [this] {
            m_knockControl = KnockInstruction::restart;
            redraw();
            add();
        });
        return;
    }
    m_navigator.showNotice(QStringLiteral("已关闭自动叩灵板"));
    stop();
    m_autoKnockTimer.reset();
}

void MyHomePage::toggleSound()
{
    m_soundOn = !m_soundOn;
    redraw();
    m_store.setSound(m_soundOn);
    if (!m_soundOn)
        stop();
}

void MyHomePage::resetMerit()
{
    m_store.deleteCredit();
    m_credit = 0;
    redraw();
    if (DialogOverlay* dialog = m_navigator.currentDialog(); dialog && dialog->objectName() == u"resetDialog")
        dialog->close();
}

void MyHomePage::openResetDialog()
{
    auto* dialog =
        new DialogOverlay(m_navigator.scheme(), QStringLiteral("重置"), QStringLiteral("您确定要重置功德吗?"));
    dialog->setObjectName(QStringLiteral("resetDialog"));
    dialog->addButton(QStringLiteral("取消"), [dialog] { dialog->close(); });
    dialog->addButton(QStringLiteral("确定"), [this] { resetMerit(); });
    m_navigator.showDialog(dialog);
}

void MyHomePage::openAbout()
{
    m_navigator.pushNamed(QStringLiteral("/about_page"));
}

void MyHomePage::redraw()
{
    if (m_buildPending)
        return;
    m_buildPending = true;
    QMetaObject::invokeMethod(this, &MyHomePage::build, Qt::QueuedConnection);
}

void MyHomePage::build()
{
    m_buildPending = false;
    ++m_buildCount;
    m_meritLabel->setText(QStringLiteral("当前功德: ") + QString::number(m_credit));
    m_soundButton->setIconPath(m_soundOn ? soundIcon : muteIcon);
    m_woodblock->apply(m_knockControl);
}

void MyHomePage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeButtons();
}

void MyHomePage::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), Palette::brand());
    if (!m_painted) {
        m_painted = true;
        emit firstPainted();
    }
}

void MyHomePage::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Space || key == Qt::Key_Return || key == Qt::Key_Enter) {
        if (!event->isAutoRepeat())
            add();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void MyHomePage::placeButtons()
{
    const QSize size = m_buttonRow->sizeHint();
    m_buttonRow->setGeometry(width() - size.width() - buttonMargin, height() - size.height() - buttonMargin,
                             size.width(), size.height());
    m_buttonRow->raise();
}

} // namespace klb
