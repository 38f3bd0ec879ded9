/*
 * Builds a column of controls and ties each to a setting in both directions. A change by the user
 * goes straight to the matching setter of Settings; a change signal from Settings, whoever caused
 * it, runs refresh(), which loads all the controls again. What refresh() shows must not be written
 * back, so it blocks the signals of the controls that would do so. The constructor makes the
 * column first, since the helpers add to it through layout(), and calls refresh() last, when all
 * the controls exist.
 */
#include "sittingsection.h"

#include "fonts.h"
#include "settings.h"
#include "sittingdedication.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QVBoxLayout>

#include <cmath>

namespace klb {

namespace {

// The buddy ties the label to its control, so that a mnemonic in the text would move the focus
// there and assistive tools can relate the two.
QLabel* rowLabel(const QString& text, QWidget* buddy)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setBuddy(buddy);
    return label;
}

QHBoxLayout* row(const QString& text, QWidget* control)
{
    auto* line = new QHBoxLayout;
    // The stretch gives the label the spare width and leaves the control at its own size on the
    // far side.
    line->addWidget(rowLabel(text, control), 1);
    line->addWidget(control);
    return line;
}

} // namespace

SittingSection::SittingSection(Settings& settings, QWidget* parent)
    : QWidget(parent)
    , m_settings(settings)
{
    setObjectName(QStringLiteral("sittingSection"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 6, 0, 0);
    auto* heading = new QLabel(tr("本次与自动叩击"));
    heading->setTextFormat(Qt::PlainText);
    heading->setFont(Fonts::ui(14, QFont::Bold));
    column->addWidget(heading);

    m_gap = new QSpinBox;
    m_gap->setObjectName(QStringLiteral("gapMinutes"));
    m_gap->setAccessibleName(tr("一次功课的间隔"));
    m_gap->setRange(Settings::sittingGapDeclared.least, Settings::sittingGapDeclared.most);
    m_gap->setSuffix(tr(" 分钟"));
    // Without this, typing 15 would first write 1 to the settings; now the value is reported once
    // the entry is finished.
    m_gap->setKeyboardTracking(false);
    m_gap->setFocusPolicy(Qt::StrongFocus);
    connect(m_gap, &QSpinBox::valueChanged, &m_settings, &Settings::setSittingGap);
    column->addLayout(row(tr("一次功课的间隔"), m_gap));

    m_show = addCheck(tr("显示本次"), QStringLiteral("showSitting"), &Settings::setShowSitting);
    m_dedication = addCheck(tr("回向"), QStringLiteral("dedication"), &Settings::setDedication);
    m_dedicationText = new QPlainTextEdit;
    m_dedicationText->setObjectName(QStringLiteral("dedicationText"));
    m_dedicationText->setAccessibleName(tr("回向文"));
    // Tab would otherwise put a tab character into the text and hold keyboard users in the field.
    m_dedicationText->setTabChangesFocus(true);
    m_dedicationText->setFixedHeight(fontMetrics().lineSpacing() * 4 + 12);
    // Written at each edit, unlike the spin boxes. The setting's change signal then runs refresh()
    // while the user is still typing, which is why refresh() leaves a focused field alone.
    connect(m_dedicationText, &QPlainTextEdit::textChanged, this,
            [this] { m_settings.setDedicationText(m_dedicationText->toPlainText()); });
    column->addWidget(m_dedicationText);

    // The position in the list is the value stored: 0 for 一直播放, 1 for 本次结束后停止, 2 for 不播放.
    // Reordering the texts would change what a saved setting means.
    m_chant = addChoice(tr("诵经"), QStringLiteral("chant"), {tr("一直播放"), tr("本次结束后停止"), tr("不播放")},
                        &Settings::setChantMode);
    m_pace = new QDoubleSpinBox;
    m_pace->setObjectName(QStringLiteral("paceMs"));
    m_pace->setAccessibleName(tr("自动叩击节奏"));
    m_pace->setDecimals(1);
    // The setting is in milliseconds and the field in seconds, so both limits are divided by 1000.
    m_pace->setRange(Settings::autoKnockPaceDeclared.least / 1000.0, Settings::autoKnockPaceDeclared.most / 1000.0);
    m_pace->setSingleStep(0.5);
    m_pace->setSuffix(tr(" 秒"));
    m_pace->setKeyboardTracking(false);
    m_pace->setFocusPolicy(Qt::StrongFocus);
    connect(m_pace, &QDoubleSpinBox::valueChanged, this,
            [this](double seconds) { m_settings.setAutoKnockPace(int(std::lround(seconds * 1000))); });
    column->addLayout(row(tr("自动叩击节奏"), m_pace));
    // As with 诵经, the index is the stored value, so the order of these texts is fixed.
    m_stop = addChoice(tr("自动叩击停止于"), QStringLiteral("stopAt"), {tr("不停止"), tr("本轮圆满"), tr("今日目标")},
                       &Settings::setAutoKnockStop);
    m_remember = addCheck(tr("记住自动叩击"), QStringLiteral("remember"), &Settings::setRememberAutoKnock);

    connect(&m_settings, &Settings::sittingGapChanged, this, &SittingSection::refresh);
    connect(&m_settings, &Settings::showSittingChanged, this, &SittingSection::refresh);
    connect(&m_settings, &Settings::dedicationChanged, this, &SittingSection::refresh);
    connect(&m_settings, &Settings::dedicationTextChanged, this, &SittingSection::refresh);
    connect(&m_settings, &Settings::chantModeChanged, this, &SittingSection::refresh);
    connect(&m_settings, &Settings::autoKnockPaceChanged, this, &SittingSection::refresh);
    connect(&m_settings, &Settings::autoKnockStopChanged, this, &SittingSection::refresh);
    connect(&m_settings, &Settings::rememberAutoKnockChanged, this, &SittingSection::refresh);
    refresh();
}

// Adds the box at the end of the column, so the order of the calls is the order on the screen.
QCheckBox* SittingSection::addCheck(const QString& text, const QString& objectName, void (Settings::*set)(const bool&))
{
    auto* check = new QCheckBox(text);
    check->setObjectName(objectName);
    check->setAccessibleName(text);
    check->setFocusPolicy(Qt::StrongFocus);
    connect(check, &QCheckBox::toggled, &m_settings, set);
    layout()->addWidget(check);
    return check;
}

QComboBox* SittingSection::addChoice(const QString& text, const QString& objectName, const QStringList& choices,
                                     void (Settings::*set)(const int&))
{
    auto* choice = new QComboBox;
    choice->setObjectName(objectName);
    choice->setAccessibleName(text);
    choice->addItems(choices);
    choice->setFocusPolicy(Qt::StrongFocus);
    // Only the user's choice is written: what refresh() shows is not.
    connect(choice, &QComboBox::activated, &m_settings, set);
    // layout() returns a plain QLayout, which has no addLayout(); the cast holds because the
    // constructor gave this widget a QVBoxLayout.
    static_cast<QVBoxLayout*>(layout())->addLayout(row(text, choice));
    return choice;
}

void SittingSection::refresh()
{
    // Showing a value must not store it: a pace of 1234 ms appears as 1.2 s with one decimal, and
    // unblocked it would be written back as 1200. The two combo boxes need no blocker, as
    // activated() does not fire for setCurrentIndex().
    const QSignalBlocker gap(m_gap), show(m_show), dedication(m_dedication), pace(m_pace), remember(m_remember);
    m_gap->setValue(m_settings.sittingGap());
    m_show->setChecked(m_settings.showSitting());
    m_dedication->setChecked(m_settings.dedication());
    m_remember->setChecked(m_settings.rememberAutoKnock());
    m_chant->setCurrentIndex(m_settings.chantMode());
    m_stop->setCurrentIndex(m_settings.autoKnockStop());
    m_pace->setValue(m_settings.autoKnockPace() / 1000.0);
    m_dedicationText->setEnabled(m_settings.dedication());
    // Not under the user's typing: an emptied text reads as the default, which would come back at once.
    if (const QString shown = SittingDedication::text(m_settings);
        !m_dedicationText->hasFocus() && m_dedicationText->toPlainText() != shown) {
        // The text shown may be the translated default; written back, it would count as the user's
        // own and no longer follow the language.
        const QSignalBlocker text(m_dedicationText);
        m_dedicationText->setPlainText(shown);
    }
}

} // namespace klb
