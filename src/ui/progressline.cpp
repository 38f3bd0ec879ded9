#include "progressline.h"

#include "facepalette.h"
#include "fonts.h"
#include "messages.h"
#include "navigator.h"
#include "practicebook.h"
#include "practicerecord.h"
#include "practicetargets.h"
#include "rounds.h"
#include "settings.h"
#include "sitting.h"
#include "soundfiles.h"

#include <algorithm>

namespace klb {

ProgressLine::ProgressLine(Navigator& navigator, PracticeRecord& record, PracticeBook& book, Settings& settings,
                           SoundPlayerFactory sounds, QWidget* parent)
    : QLabel(parent)
    , m_navigator(navigator)
    , m_record(record)
    , m_settings(settings)
    , m_sounds(std::move(sounds))
    , m_book(book)
{
    setObjectName(QStringLiteral("progressLine"));
    setTextFormat(Qt::PlainText);
    // In the merit line's style and colour.
    setFont(Fonts::ui(16, QFont::Bold));
    setContentsMargins(16, 0, 16, 0);
    navigator.applyFace(this, [this](const FaceColours& face) { FacePalette::setInk(*this, face.ink); });
    connect(&m_settings, &Settings::roundSizeChanged, this, &ProgressLine::roundsChanged);
    connect(&m_settings, &Settings::roundBellChanged, this, &ProgressLine::roundsChanged);
    connect(&m_settings, &Settings::dailyGoalChanged, this, &ProgressLine::refresh);
    connect(&m_settings, &Settings::knockVolumeChanged, this, &ProgressLine::applyBellVolume);
    connect(&m_settings, &Settings::bellFileChanged, this, [this] {
        if (m_bell)
            m_bell->setSource(SoundFiles::sourceOf(m_settings, SoundUse::bell));
    });
    // A practice's own round size or goal, or another practice made current.
    connect(&m_book, &PracticeBook::listChanged, this, &ProgressLine::roundsChanged);
    connect(&m_book, &PracticeBook::currentChanged, this, &ProgressLine::practiceSwitched);
    // A record read at start, cleared, or past midnight.
    connect(&m_record, &PracticeRecord::changed, this, &ProgressLine::recordChanged);
    // An unreadable record will not say more: this run's knocks are all there is.
    connect(&m_record, &PracticeRecord::healthChanged, this, &ProgressLine::recordChanged);
    // Not refresh(): shown before it has a parent, it would open a window of its own.
    followBell();
}

ProgressLine::~ProgressLine() = default;

int ProgressLine::roundSize() const
{
    return PracticeTargets::roundSize(m_book.current(), m_settings);
}

int ProgressLine::dailyGoal() const
{
    return PracticeTargets::dailyGoal(m_book.current(), m_settings);
}

qint64 ProgressLine::todaysKnocks() const
{
    return m_record.tallyOf(m_book.currentId()).on(m_record.today());
}

bool ProgressLine::bellWanted() const
{
    return roundSize() > 0 && m_settings.roundBell();
}

void ProgressLine::practiceSwitched()
{
    // Knocks held for the read, and where the round was started again, were the last practice's.
    m_early = 0;
    m_roundBase = 0;
    roundsChanged();
}

void ProgressLine::roundsChanged()
{
    followBell();
    refresh();
}

void ProgressLine::applyBellVolume()
{
    if (m_bell)
        m_bell->setVolume(m_settings.knockVolume());
}

void ProgressLine::followBell()
{
    if (!bellWanted()) {
        m_bell.reset();
        return;
    }
    if (m_bell || !m_sounds)
        return;
    m_bell = m_sounds();
    m_bell->setSource(SoundFiles::sourceOf(m_settings, SoundUse::bell));
    // The knocks' volume: both share one set of voices.
    if (m_settings.knockVolume() != Settings::knockVolumeDeclared.fallback)
        applyBellVolume();
}

void ProgressLine::followSitting(Sitting& sitting)
{
    m_sitting = &sitting;
    // A sitting's rounds start with it.
    connect(&sitting, &Sitting::started, this, [this] {
        if (bySitting())
            m_roundBase = 0;
    });
    connect(&m_settings, &Settings::showSittingChanged, this, [this] {
        m_roundBase = 0;
        refresh();
    });
    refresh();
}

bool ProgressLine::bySitting() const
{
    return m_sitting && m_settings.showSitting();
}

qint64 ProgressLine::roundKnocks(qint64 today) const
{
    const qint64 counted = bySitting() ? (m_sitting->running() ? m_sitting->count() : 0) : today;
    // Fewer than at the restart: a new day, or a record cleared since.
    if (counted < m_roundBase)
        m_roundBase = 0;
    return counted - m_roundBase;
}

void ProgressLine::restartRound()
{
    m_roundBase = 0;
    m_roundBase = roundKnocks(todaysKnocks());
    refresh();
}

bool ProgressLine::todayKnown() const
{
    return m_record.isLoaded() || m_record.health() == StoreHealth::cannotRead;
}

void ProgressLine::recordChanged()
{
    if (m_early > 0 && todayKnown()) {
        const qint64 knocks = todaysKnocks();
        // The early knocks are in the figure read; a clear since start can leave fewer.
        const qint64 before = std::max<qint64>(0, knocks - m_early);
        m_early = 0;
        tell(before, knocks, m_earlySound);
    }
    refresh();
}

void ProgressLine::knocked(const QString& practiceId, bool soundOn)
{
    if (practiceId != m_book.currentId())
        return;
    if (!todayKnown()) {
        ++m_early;
        m_earlySound = soundOn;
        refresh();
        return;
    }
    const qint64 knocks = todaysKnocks();
    tell(knocks - 1, knocks, soundOn);
}

void ProgressLine::tell(qint64 before, qint64 after, bool soundOn)
{
    const QDate today = m_record.today();
    const int size = roundSize();
    const int goal = dailyGoal();
    QDate& goalMetOn = m_goalMetOn[m_book.currentId()];
    // The knocks told are the last of what rounds count, today's or the sitting's.
    const qint64 roundAfter = roundKnocks(after);
    const qint64 roundBefore = std::max<qint64>(0, roundAfter - (after - before));
    const bool round = Rounds::completed(roundBefore, roundAfter, size);
    const bool goalMet = goal > 0 && before < goal && goal <= after && goalMetOn != today;
    if (round && soundOn && m_bell)
        m_bell->play();
    if (goalMet) {
        goalMetOn = today;
        // One notice at a time: the goal is the greater news when both come with one knock.
        m_navigator.showNotice(Messages::text(Message::goalMet));
    } else if (round) {
        m_navigator.showNotice(Messages::text(Message::roundDone));
    }
    refresh();
    if (round)
        emit roundCompleted();
    if (goalMet)
        emit goalReached();
}

void ProgressLine::refresh()
{
    const int size = roundSize();
    const int goal = dailyGoal();
    setVisible(size > 0 || goal > 0);
    if (size == 0 && goal == 0)
        return;
    const qint64 knocks = todaysKnocks();
    QStringList parts;
    if (size > 0) {
        const Rounds::Position at = Rounds::at(roundKnocks(knocks), size);
        parts << tr("第 %1 轮 · %2 / %3").arg(at.round).arg(at.inRound).arg(size);
    }
    if (goal > 0)
        parts << tr("今日 %1 / %2").arg(knocks).arg(goal);
    setText(parts.join(QStringLiteral(" · ")));
}

} // namespace klb
