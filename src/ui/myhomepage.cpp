#include "myhomepage.h"

#include "announcer.h"
#include "facepalette.h"
#include "floatingmerits.h"
#include "homebuttons.h"
#include "homecommands.h"
#include "homemenu.h"
#include "knocksounds.h"
#include "meritline.h"
#include "messages.h"
#include "navigator.h"
#include "practicebook.h"
#include "practicerecord.h"
#include "practiceswitcher.h"
#include "progressline.h"
#include "settings.h"
#include "sitting.h"
#include "sittingdedication.h"
#include "sittingline.h"
#include "storebanner.h"
#include "topbar.h"
#include "woodblockview.h"

#include <QAbstractButton>
#include <QContextMenuEvent>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include <utility>

namespace klb {

MyHomePage::MyHomePage(const QString& title, Navigator& navigator, KnockSession& session, PracticeBook& book,
                       MeritStore& store, const SoundPlayerFactory& sounds, PracticeRecord& record, Settings* settings,
                       QWidget* parent)
    : QWidget(parent)
    , m_title(title)
    , m_navigator(navigator)
    , m_session(session)
    , m_book(book)
    , m_record(record)
    , m_settings(settings)
    , m_sounds(new KnockSounds(sounds, settings, this))
    , m_meritLabel(new QLabel)
    , m_switcher(new PracticeSwitcher(book))
    , m_storeBanner(new StoreBanner([&navigator]() -> const ColorScheme& { return navigator.scheme(); }, store, this))
    , m_woodblock(new WoodblockView)
    , m_buttons(new HomeButtons(this))
    , m_commands(new HomeCommands(*this, navigator, book, settings, [this] { resetMerit(); }))
    , m_meritAnnouncer(new Announcer(this))
{
    setObjectName(QStringLiteral("homePage"));
    // Space and Return knock while the woodblock, which stands for the screen, has the focus.
    setFocusProxy(m_woodblock);

    auto* topBar = new TopBar(title, this);
    m_meritLabel->setObjectName(QStringLiteral("merit"));
    styleAsMeritLine(*m_meritLabel);
    // Above the merit line, taking no room while hidden (one practice).
    topBar->setBottom(m_switcher, 24);
    topBar->setBottom(m_meritLabel, 20);
    if (settings) {
        // Hidden, and so taking no room, while neither rounds nor a goal are set.
        m_progress = new ProgressLine(navigator, record, book, *settings, sounds);
        topBar->setBottom(m_progress, 20);
        m_progress->refresh();
    }
    // The merit line leads to the record.
    m_commands->leadToStats(*m_meritLabel);
    m_switcher->addKeysTo(*this);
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

    connect(m_buttons, &HomeButtons::resetClicked, this, &MyHomePage::openResetDialog);
    connect(m_buttons, &HomeButtons::autoKnockClicked, this, &MyHomePage::toggleAutoKnock);
    connect(m_buttons, &HomeButtons::soundClicked, this, &MyHomePage::toggleSound);
    connect(m_buttons, &HomeButtons::aboutClicked, this, &MyHomePage::openAbout);
    m_buttons->setSoundOn(m_session.soundOn());
    m_buttons->setAutoKnockOn(m_session.autoKnockOn());
    if (m_settings) {
        m_buttons->setAutoKnockStateShown(m_settings->showAutoKnockState());
        connect(m_settings, &Settings::showAutoKnockStateChanged, m_buttons, &HomeButtons::setAutoKnockStateShown);
    }
    navigator.applyFace(this, [this](const FaceColours& face) {
        FacePalette::apply(*this, face);
        FacePalette::setInk(*m_meritLabel, face.ink);
        m_switcher->setInk(face.ink);
        m_buttons->setFace(face);
        if (m_floating)
            m_floating->setInk(face.ink);
    });
    connect(&navigator, &Navigator::schemeChanged, m_storeBanner, &StoreBanner::refreshScheme);
    // Tab runs from the woodblock through the banner's buttons, while it shows, to the row, then the
    // practice's name while it shows.
    QWidget* previous = m_woodblock;
    QList<QWidget*> order;
    for (QAbstractButton* button : m_storeBanner->findChildren<QAbstractButton*>())
        order << button;
    for (QWidget* next : order + m_buttons->buttons() + QList<QWidget*>{m_switcher}) {
        setTabOrder(previous, next);
        previous = next;
    }

    connect(&m_session, &KnockSession::practiceKnocked, this, [this](const QString& id) { m_knockedPractice = id; });
    connect(&m_session, &KnockSession::knocked, this, &MyHomePage::knocked);
    connect(&m_session, &KnockSession::creditChanged, this, &MyHomePage::redraw);
    connect(&m_session, &KnockSession::soundOnChanged, this, &MyHomePage::redraw);
    connect(&m_session, &KnockSession::autoKnockOnChanged, this, &MyHomePage::autoKnockSwitched);
    connect(&m_session, &KnockSession::soundAvailableChanged, this, &MyHomePage::sayIfSilent);
    connect(&m_session, &KnockSession::soundOnChanged, this, &MyHomePage::sayIfSilent);
    connect(&m_session, &KnockSession::silenced, m_sounds, &KnockSounds::stop);
    connect(&m_book, &PracticeBook::currentChanged, this, &MyHomePage::redraw);
    // The kept choice arriving with the record's list (at start, a restore) is no switch to say.
    connect(&m_record, &PracticeRecord::practicesRead, this, [this] { m_listRead = true; });
    connect(&m_book, &PracticeBook::listChanged, this, &MyHomePage::redraw);

    m_shownPractice = m_book.currentId();
    build();
}

MyHomePage::~MyHomePage() = default;

qint64 MyHomePage::credit() const
{
    return m_session.creditOf(m_book.currentId());
}

// Whoever knocked (a click, a tick, the tray, a key from anywhere): the bob and the sound, at once.
void MyHomePage::knocked()
{
    m_knockControl = KnockInstruction::restart;
    redraw();
    if (m_settings && m_settings->floatingMerit()) {
        if (!m_floating)
            m_floating = new FloatingMerits(m_woodblock);
        m_floating->setInk(m_navigator.face().ink);
        m_floating->add(m_woodblock->blockRect());
    }
    const bool soundOn = m_session.soundOn();
    if (soundOn && m_sounds->knock())
        redraw();
    // After the knock's sound, so a bell never goes ahead of it.
    if (m_progress)
        m_progress->knocked(m_knockedPractice, soundOn);
}

void MyHomePage::stop()
{
    m_sounds->stop();
}

bool MyHomePage::mantraPlaying() const
{
    return m_sounds->mantraPlaying();
}

void MyHomePage::followSync(SyncedCounts& counts)
{
    m_storeBanner->followSync(counts);
}

void MyHomePage::setMiniWindowOpener(std::function<void()> open)
{
    m_commands->menu().setMiniWindow(std::move(open));
}

void MyHomePage::setTakeBack(std::function<void()> run, std::function<bool()> offered)
{
    m_commands->menu().setTakeBack(std::move(run), std::move(offered));
}

// Switched here or from outside the window: the notice says it either way. No redraw: the
// button redraws itself where it shows its state.
void MyHomePage::autoKnockSwitched(bool on)
{
    m_navigator.showNotice(on ? Messages::text(Message::autoKnockOn) : Messages::text(Message::autoKnockOff));
    m_buttons->setAutoKnockOn(on);
}

// Said once for each time the server goes, while the switch is on: the switch keeps the user's choice,
// and the sound comes back by itself with the server.
void MyHomePage::sayIfSilent()
{
    if (m_session.soundAvailable()) {
        m_soundLossSaid = false;
        return;
    }
    if (!m_session.soundOn() || m_soundLossSaid)
        return;
    m_soundLossSaid = true;
    m_navigator.showNotice(Messages::text(Message::soundUnavailable));
}

void MyHomePage::resetMerit()
{
    m_session.resetMerit();
    m_commands->closeResetDialog();
}

void MyHomePage::followSitting(Sitting& sitting, std::function<void()> end, const PeriodicTimerFactory& timers)
{
    if (!m_settings || m_sittingLine)
        return;
    Settings& settings = *m_settings;
    m_sittingLine = new SittingLine(sitting, settings, timers);
    SittingLine* line = m_sittingLine;
    // In the face's ink, as the lines above it.
    m_navigator.applyFace(line, [line](const FaceColours& face) { FacePalette::setInk(*line, face.ink); });
    findChild<TopBar*>()->setBottom(line, 20);
    m_sittingLine->refresh();
    m_progress->followSitting(sitting);
    new SittingDedication(m_navigator, sitting, settings, this);
    m_commands->addSittingEntries(sitting, std::move(end), *m_progress);
    connect(&sitting, &Sitting::ended, m_sounds, [this, &settings](const SittingSummary&, bool byUser) {
        if (settings.chantMode() == KnockSounds::chantUntilSittingEnds || (byUser && settings.dedication()))
            m_sounds->stopChant();
    });
}

void MyHomePage::redraw()
{
    if (m_buildPending)
        return;
    // Stays set until build() runs: three requests in one turn queue one call. Qt drops the queued
    // call if the page is destroyed first.
    m_buildPending = true;
    QMetaObject::invokeMethod(this, &MyHomePage::build, Qt::QueuedConnection);
}

void MyHomePage::build()
{
    m_buildPending = false;
    ++m_buildCount;
    const QString merit = meritLine(credit());
    const bool listRead = std::exchange(m_listRead, false);
    if (m_book.currentId() != m_shownPractice) {
        // A switch, asked for by the user: said at once, with the practice's merit.
        m_shownPractice = m_book.currentId();
        if (!listRead)
            m_meritAnnouncer->say(tr("已切换到“%1”，%2").arg(m_book.current().name, merit));
    } else if (m_session.creditIsNews() && merit != m_meritLabel->text()) {
        // Said when a knock or a reset changes it, at most once a second under fast knocks.
        m_meritAnnouncer->post(merit);
    }
    m_meritLabel->setText(merit);
    m_buttons->setSoundOn(m_session.soundOn());
    m_woodblock->apply(m_knockControl);
}

void MyHomePage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_buttons->place();
}

void MyHomePage::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), palette().color(QPalette::Window));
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
    m_commands->menu().open(globalPos);
}

} // namespace klb
