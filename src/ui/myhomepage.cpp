#include "myhomepage.h"

#include "announcer.h"
#include "dialogoverlay.h"
#include "floatingmerits.h"
#include "fonts.h"
#include "futurewatch.h"
#include "iconbutton.h"
#include "navigator.h"
#include "palette.h"
#include "practicerecord.h"
#include "progressline.h"
#include "settings.h"
#include "storebanner.h"
#include "topbar.h"
#include "woodblockview.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QShortcut>
#include <QVBoxLayout>

namespace klb {

namespace {
const QString soundIcon = QStringLiteral(":/assets/svg/sound.svg");
const QString muteIcon = QStringLiteral(":/assets/svg/mute.svg");
constexpr int buttonMargin = 8;
} // namespace

MyHomePage::MyHomePage(const QString& title, Navigator& navigator, MeritStore& store, const SoundPlayerFactory& sounds,
                       PeriodicTimerFactory timers, PracticeRecord& record, Settings* settings, QWidget* parent)
    : QWidget(parent)
    , m_title(title)
    , m_navigator(navigator)
    , m_store(store)
    , m_timers(std::move(timers))
    , m_record(record)
    , m_settings(settings)
    , m_knockPlayer(sounds())
    , m_mantraPlayer(sounds())
    , m_meritLabel(new QLabel)
    , m_storeBanner(new StoreBanner([&navigator]() -> const ColorScheme& { return navigator.scheme(); }, store, this))
    , m_woodblock(new WoodblockView)
    , m_buttonRow(new QWidget(this))
    , m_soundButton(new IconButton(soundIcon))
    , m_autoKnockButton(new IconButton(QStringLiteral(":/assets/svg/loop.svg")))
    , m_meritAnnouncer(new Announcer(this))
{
    setObjectName(QStringLiteral("homePage"));
    // Space and Return knock while the woodblock, which stands for the screen, has the focus.
    setFocusProxy(m_woodblock);

    auto* topBar = new TopBar(title, this);
    m_meritLabel->setObjectName(QStringLiteral("merit"));
    m_meritLabel->setTextFormat(Qt::PlainText);
    m_meritLabel->setFont(Fonts::ui(16, QFont::Bold));
    m_meritLabel->setContentsMargins(16, 0, 16, 0);
    QPalette meritPalette = m_meritLabel->palette();
    meritPalette.setColor(QPalette::WindowText, Palette::meritText());
    m_meritLabel->setPalette(meritPalette);
    topBar->setBottom(m_meritLabel, 20);
    if (settings) {
        // Hidden, and so taking no room, while neither rounds nor a goal are set.
        m_progress = new ProgressLine(navigator, record, *settings, sounds);
        topBar->setBottom(m_progress, 20);
        m_progress->refresh();
    }
    // The merit line leads to the record.
    m_meritLabel->setCursor(Qt::PointingHandCursor);
    m_meritLabel->setToolTip(QStringLiteral("查看功德记录"));
    m_meritLabel->installEventFilter(this);
    auto* history = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_H), this);
    history->setContext(Qt::WidgetWithChildrenShortcut);
    connect(history, &QShortcut::activated, this, &MyHomePage::openStats);
    auto* preferences = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma), this);
    preferences->setContext(Qt::WidgetWithChildrenShortcut);
    connect(preferences, &QShortcut::activated, this, &MyHomePage::openSettings);
    // The menu key of keyboards that have none.
    auto* menuKey = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), this);
    menuKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(menuKey, &QShortcut::activated, this, [this] {
        const QWidget* at = focusWidget() ? focusWidget() : this;
        openMenu(at->mapToGlobal(at->rect().center()));
    });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(topBar);
    column->addWidget(m_storeBanner);
    const auto recordSaving = [this] {
        m_storeBanner->setRecordNotSaving(m_record.health() == StoreHealth::cannotWrite);
    };
    connect(&m_record, &PracticeRecord::healthChanged, m_storeBanner, recordSaving);
    recordSaving();
    column->addWidget(m_woodblock, 1);
    connect(m_woodblock, &WoodblockView::knocked, this, &MyHomePage::add);

    auto* reset = new IconButton(QStringLiteral(":/assets/svg/reset.svg"));
    IconButton* loop = m_autoKnockButton;
    auto* about = new IconButton(QStringLiteral(":/assets/svg/about.svg"));
    reset->setObjectName(QStringLiteral("resetButton"));
    loop->setObjectName(QStringLiteral("autoKnockButton"));
    m_soundButton->setObjectName(QStringLiteral("soundButton"));
    about->setObjectName(QStringLiteral("aboutButton"));
    reset->setAccessibleName(QStringLiteral("重置"));
    loop->setAccessibleName(QStringLiteral("自动叩灵板"));
    m_soundButton->setAccessibleName(QStringLiteral("声音"));
    about->setAccessibleName(QStringLiteral("关于"));
    reset->setToolTip(QStringLiteral("重置"));
    loop->setSwitch(QStringLiteral("开启自动叩灵板"), QStringLiteral("关闭自动叩灵板"));
    m_soundButton->setSwitch(QStringLiteral("打开声音"), QStringLiteral("关闭声音"));
    m_soundButton->setChecked(m_soundOn);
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
    // Tab runs from the woodblock through the banner's buttons, while it shows, to the row.
    QWidget* previous = m_woodblock;
    for (QWidget* next :
         m_storeBanner->findChildren<QAbstractButton*>() + QList<QAbstractButton*>{reset, loop, m_soundButton, about}) {
        setTabOrder(previous, next);
        previous = next;
    }

    m_knockPlayer->setSource(QStringLiteral("music/qorvane.mp3"));
    m_mantraPlayer->setSource(QStringLiteral("music/the_great_compassion_mantra.mp3"));
    m_mantraPlayer->setLooping(true);
    if (m_settings) {
        connect(m_settings, &Settings::changed, this, &MyHomePage::applyVolume);
        // At the normal level nothing needs saying to the engine before the first frame.
        if (m_settings->knockVolume() != 100)
            applyVolume(Settings::knockVolumeKey);
        if (m_settings->chantVolume() != 100)
            applyVolume(Settings::chantVolumeKey);
    }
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
    m_record.addKnock();
    m_store.addCredit();
    FutureWatch::then(this, m_store.loadCredit(), [this](qint64 n) {
        // The count a knock raised is news; the stored one arriving at start is not.
        m_meritSpoken = true;
        m_credit = n;
        redraw();
    });
    m_knockControl = KnockInstruction::restart;
    redraw();
    if (m_settings && m_settings->floatingMerit()) {
        if (!m_floating)
            m_floating = new FloatingMerits(m_woodblock);
        m_floating->add(m_woodblock->blockRect());
    }
    if (m_soundOn) {
        m_knockPlayer->play();
        if (!m_mantraPlaying) {
            m_mantraPlayer->play();
            m_mantraPlaying = true;
            redraw();
        }
    }
    // After the knock's sound, so a bell never goes ahead of it.
    if (m_progress)
        m_progress->knocked(m_soundOn);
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
        m_autoKnockButton->setChecked(true);
        emit stateChanged();
        return;
    }
    m_navigator.showNotice(QStringLiteral("已关闭自动叩灵板"));
    stop();
    m_autoKnockTimer.reset();
    m_autoKnockButton->setChecked(false);
    emit stateChanged();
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
    m_meritSpoken = true;
    m_store.deleteCredit();
    m_credit = 0;
    redraw();
    if (DialogOverlay* dialog = m_navigator.currentDialog(); dialog && dialog->objectName() == u"resetDialog")
        dialog->dismiss();
}

void MyHomePage::reloadCredit()
{
    FutureWatch::then(this, m_store.loadCredit(), [this](qint64 n) {
        m_meritSpoken = true;
        m_credit = n;
        redraw();
    });
}

void MyHomePage::openResetDialog()
{
    auto* dialog =
        new DialogOverlay(m_navigator.scheme(), QStringLiteral("重置"), QStringLiteral("您确定要重置功德吗?"));
    dialog->setObjectName(QStringLiteral("resetDialog"));
    dialog->addButton(QStringLiteral("取消"), [dialog] { dialog->dismiss(); });
    dialog->addButton(QStringLiteral("确定"), [this] { resetMerit(); });
    m_navigator.showDialog(dialog);
}

void MyHomePage::openAbout()
{
    m_navigator.pushNamed(QStringLiteral("/about_page"));
}

void MyHomePage::openStats()
{
    m_navigator.pushNamed(QStringLiteral("/stats_page"));
}

void MyHomePage::applyVolume(const QString& key)
{
    if (key == Settings::knockVolumeKey)
        m_knockPlayer->setVolume(m_settings->knockVolume());
    else if (key == Settings::chantVolumeKey)
        m_mantraPlayer->setVolume(m_settings->chantVolume());
}

void MyHomePage::openSettings()
{
    if (m_settings)
        m_navigator.pushNamed(QStringLiteral("/settings_page"));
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
    const QString merit = QStringLiteral("当前功德: ") + QString::number(m_credit);
    // Said when a knock or a reset changes it, at most once a second under fast knocks.
    if (m_meritSpoken && merit != m_meritLabel->text())
        m_meritAnnouncer->post(merit);
    m_meritLabel->setText(merit);
    m_soundButton->setIconPath(m_soundOn ? soundIcon : muteIcon);
    m_soundButton->setChecked(m_soundOn);
    m_woodblock->apply(m_knockControl);
    emit stateChanged();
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

void MyHomePage::contextMenuEvent(QContextMenuEvent* event)
{
    openMenu(event->globalPos());
}

void MyHomePage::openMenu(const QPoint& globalPos)
{
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("homeMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("功德记录"), this, &MyHomePage::openStats);
    if (m_settings)
        menu->addAction(QStringLiteral("设置"), this, &MyHomePage::openSettings);
    menu->addAction(QStringLiteral("关于"), this, &MyHomePage::openAbout);
    if (m_openMiniWindow)
        menu->addAction(QStringLiteral("小木板"), this, [this] { m_openMiniWindow(); });
    menu->addAction(QStringLiteral("退出"), this, [this] { window()->close(); });
    menu->popup(globalPos);
}

bool MyHomePage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_meritLabel && event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
        m_meritLabel->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
        openStats();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void MyHomePage::placeButtons()
{
    const QSize size = m_buttonRow->sizeHint();
    m_buttonRow->setGeometry(width() - size.width() - buttonMargin, height() - size.height() - buttonMargin,
                             size.width(), size.height());
    m_buttonRow->raise();
}

} // namespace klb
