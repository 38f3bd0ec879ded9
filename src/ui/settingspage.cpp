/*
 * Builds the settings screen as one scrolling column and keeps its controls in step with Settings.
 * User input goes from a control's signal to a setter; the change signals of the settings lead to
 * refresh(), which reads the values again and shows them with the controls' signals blocked, so
 * that showing never writes. The add functions append to m_column in the order they are called,
 * and those for checks and volumes also record what refresh() has to read. The round size alone
 * has state beyond Settings: m_customChosen remembers that the user picked the custom entry.
 */
#include "settingspage.h"

#include "appearancesection.h"
#include "backbutton.h"
#include "focusoutline.h"
#include "fonts.h"
#include "languagesection.h"
#include "navigator.h"
#include "notifysection.h"
#include "practicesection.h"
#include "remindersection.h"
#include "scrolledbody.h"
#include "settings.h"
#include "shortcutrow.h"
#include "sittingsection.h"
#include "syncsection.h"
#include "topbar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPainter>
#include <QShortcut>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace klb {

namespace {

QLabel* rowLabel(const QString& text, QWidget* buddy)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    label->setBuddy(buddy);
    return label;
}

// The combo box's entries: 不分轮, the presets, 自定义.
int choiceOf(int roundSize)
{
    // The result is an index into the combo box: 0 stays 0, 54 is the second preset and gives 2,
    // and 100 matches none and gives 3 + 1 = 4.
    if (roundSize == 0)
        return 0;
    for (int i = 0; i < int(std::size(SettingsPage::presetRounds)); ++i)
        if (SettingsPage::presetRounds[i] == roundSize)
            return i + 1;
    return int(std::size(SettingsPage::presetRounds)) + 1;
}

} // namespace

SettingsPage::SettingsPage(Navigator& navigator, Settings& settings, const KnockAnywhereStatus* status,
                           PracticeBook* book, QWidget* soundFiles, SyncedCounts* synced, QWidget* parent)
    : QWidget(parent)
    , m_navigator(navigator)
    , m_settings(settings)
    , m_body(new QWidget)
    , m_column(new QVBoxLayout(m_body))
{
    setObjectName(QStringLiteral("settingsPage"));
    const ColorScheme& scheme = navigator.scheme();

    auto* topBar = new TopBar(tr("设置"), this);
    auto* back = new BackButton(topBar);
    topBar->setLeading(back);
    // Focus given to the page as a whole lands on the back button.
    setFocusProxy(back);
    connect(back, &QAbstractButton::clicked, this, [this] { m_navigator.pop(); });
    // Ahead of the slider and the fields, which would take Alt+Left as a plain Left.
    auto* backKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Left), this);
    // The key works only while the focus is on this page or a widget inside it.
    backKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(backKey, &QShortcut::activated, this, [this] { m_navigator.pop(); });

    m_body->setObjectName(QStringLiteral("settingsBody"));
    // m_body already carries m_column, so install() sets that column's margins and spacing and
    // returns the same one; the result is not needed here.
    ScrolledBody::install(this, topBar, m_body, navigator);

    addHeading(tr("声音"));
    m_knockVolume =
        addVolume(tr("叩击音量"), Settings::knockVolumeKey, &Settings::knockVolume, &Settings::setKnockVolume);
    m_chantVolume =
        addVolume(tr("诵经音量"), Settings::chantVolumeKey, &Settings::chantVolume, &Settings::setChantVolume);
    addCheck(tr("每轮圆满时鸣磬"), Settings::roundBellKey, &Settings::roundBell, &Settings::setRoundBell);
    if (soundFiles)
        m_column->addWidget(soundFiles);
    addHeading(tr("计数"));
    addRoundSize();
    addDailyGoal();
    if (book)
        m_column->addWidget(new PracticeSection(navigator, *book));
    addHeading(tr("显示"));
    m_column->addWidget(new AppearanceSection(m_settings));
    addCheck(tr("叩击时显示“功德 +1”"), Settings::floatingMeritKey, &Settings::floatingMerit,
             &Settings::setFloatingMerit);
    addCheck(tr("显示自动叩灵板状态"), Settings::showAutoKnockStateKey, &Settings::showAutoKnockState,
             &Settings::setShowAutoKnockState);
    m_column->addWidget(new LanguageSection(m_settings));
    addHeading(tr("桌面"));
    addCheck(tr("托盘图标"), Settings::trayIconKey, &Settings::trayIcon, &Settings::setTrayIcon);
    // Without the icon there is no tray to stay in: greyed and unticked, the choice kept for when it is back.
    m_closeToTray = addCheck(tr("关闭窗口时留在托盘"), Settings::closeToTrayKey, nullptr, &Settings::setCloseToTray);
    addCheck(tr("任意处叩击"), Settings::knockAnywhereKey, &Settings::knockAnywhere, &Settings::setKnockAnywhere);
    // The row is a QObject and no widget: it puts its widgets into m_column itself, which is why
    // the column is passed and the row's place depends on this call's position.
    m_shortcut = new ShortcutRow(navigator, m_settings, status, *m_column, this);
    addCheck(tr("登录时启动"), Settings::autostartKey, &Settings::autostart, &Settings::setAutostart);
    m_column->addWidget(new NotifySection(m_settings));
    m_column->addWidget(new ReminderSection(m_settings));
    m_column->addWidget(new SittingSection(settings));
    if (synced)
        m_column->addWidget(new SyncSection(settings, *synced));
    m_column->addStretch(1);
    FocusOutline::ringControlsIn(*m_body, QColor(scheme.primary));
    // m_body is the context object, so the connection ends when the body it recolours is
    // destroyed.
    connect(&navigator, &Navigator::schemeChanged, m_body,
            [this] { FocusOutline::recolourIn(*m_body, QColor(m_navigator.scheme().primary)); });

    // Whichever changes, here or elsewhere, every control shows what is set.
#define KLB_FOLLOW(Type, name, Name, key, declared, row)                                                               \
    connect(&m_settings, &Settings::name##Changed, this, &SettingsPage::refresh);
    // KLB_SETTINGS applies the macro to its settings, so one added to that list is followed here
    // without a further connect; only the name parameter is used.
    KLB_SETTINGS(KLB_FOLLOW)
#undef KLB_FOLLOW
    refresh();
}

QLineEdit* SettingsPage::shortcutEdit() const
{
    return m_shortcut->edit();
}

QPushButton* SettingsPage::recordShortcut() const
{
    return m_shortcut->record();
}

QLabel* SettingsPage::shortcutStatus() const
{
    return m_shortcut->status();
}

void SettingsPage::addHeading(const QString& text)
{
    auto* heading = new QLabel(text);
    heading->setTextFormat(Qt::PlainText);
    heading->setFont(Fonts::ui(14, QFont::Bold));
    // The gap sets a heading off from the controls above it, so the first one in the column gets
    // none.
    if (m_column->count() > 0)
        m_column->addSpacing(6);
    m_column->addWidget(heading);
}

// Makes a check box that writes through setFlag when toggled, and lists it with flag for refresh()
// to show. A box added with a null flag is not in m_checks, so whoever adds it must update it in
// refresh() by hand, as is done for m_closeToTray.
QCheckBox* SettingsPage::addCheck(const QString& text, const QString& key, Flag flag, SetFlag setFlag)
{
    auto* check = new QCheckBox(text);
    // The object name is the key after its first slash: "group/name" gives "name".
    check->setObjectName(key.section(u'/', 1));
    check->setAccessibleName(text);
    check->setFocusPolicy(Qt::StrongFocus);
    connect(check, &QCheckBox::toggled, &m_settings, setFlag);
    if (flag)
        m_checks.append({check, flag});
    m_column->addWidget(check);
    return check;
}

QSlider* SettingsPage::addVolume(const QString& text, const QString& key, Level level, SetLevel setLevel)
{
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setObjectName(key.section(u'/', 1));
    slider->setAccessibleName(text);
    slider->setRange(0, 100);
    slider->setSingleStep(5);
    slider->setPageStep(10);
    slider->setFocusPolicy(Qt::StrongFocus);
    auto* percent = new QLabel;
    // Room for the widest text is kept from the start, so the slider does not change its length
    // between 9 % and 100 %.
    percent->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("100 %")));
    percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    percent->setText(QStringLiteral("0 %"));
    connect(slider, &QSlider::valueChanged, percent,
            [percent](int value) { percent->setText(QStringLiteral("%1 %").arg(value)); });
    // Only the user's moves: what refresh() shows is not written back.
    connect(slider, &QSlider::valueChanged, &m_settings, setLevel);
    m_volumes.append({slider, percent, level});
    auto* row = new QHBoxLayout;
    row->addWidget(rowLabel(text, slider));
    row->addWidget(slider, 1);
    row->addWidget(percent);
    m_column->addLayout(row);
    return slider;
}

void SettingsPage::addRoundSize()
{
    m_roundChoice = new QComboBox;
    m_roundChoice->setObjectName(QStringLiteral("roundSize"));
    m_roundChoice->setAccessibleName(tr("每轮次数"));
    m_roundChoice->addItem(tr("不分轮"));
    // Presets are added in array order straight after the entry for no rounds; choiceOf() and
    // roundChosen() rely on index i + 1 being presetRounds[i], and refresh() on the custom entry
    // being last.
    for (int size : presetRounds)
        m_roundChoice->addItem(QString::number(size));
    m_roundChoice->addItem(tr("自定义"));
    m_customRound = new QSpinBox;
    m_customRound->setObjectName(QStringLiteral("customRoundSize"));
    m_customRound->setAccessibleName(tr("自定义每轮次数"));
    // 0 is no number yet: shown as a prompt, never taken.
    m_customRound->setRange(0, Settings::roundSizeDeclared.most);
    m_customRound->setSpecialValueText(tr("请输入"));
    // A number typed in is taken when it is done, not digit by digit.
    m_customRound->setKeyboardTracking(false);
    // activated reports the user's choices only, so refresh() can set the index without coming
    // back to roundChosen().
    connect(m_roundChoice, &QComboBox::activated, this, &SettingsPage::roundChosen);
    connect(m_customRound, &QSpinBox::valueChanged, this, &SettingsPage::customRoundTaken);
    auto* row = new QHBoxLayout;
    row->addWidget(rowLabel(tr("每轮次数"), m_roundChoice));
    row->addWidget(m_roundChoice, 1);
    row->addWidget(m_customRound);
    m_column->addLayout(row);
}

// Index 0 means no rounds, 1 to 3 are the presets (2 gives presetRounds[1], 54), and 4 is the
// custom entry, which writes nothing yet.
void SettingsPage::roundChosen(int index)
{
    const int presets = int(std::size(presetRounds));
    // Set ahead of the setters: a change signal from them runs refresh(), which reads this flag to
    // pick the entry.
    m_customChosen = index > presets;
    if (index == 0) {
        m_settings.setRoundSize(0);
    } else if (index <= presets) {
        m_settings.setRoundSize(presetRounds[index - 1]);
    } else {
        // The rounds set so far hold until a number is typed; the field starts from them, or empty.
        const QSignalBlocker quiet(m_customRound);
        m_customRound->setValue(m_settings.roundSize());
        // The field has to be visible to take the focus, and refresh() would show it only after
        // the setFocus() below.
        m_customRound->setVisible(true);
        m_customRound->setFocus(Qt::TabFocusReason);
    }
    // Called directly because the custom branch writes no setting, and the field's visibility
    // depends on m_customChosen as well as on the stored size.
    refresh();
}

// Leaves m_customChosen as it is, so typing 108 stores 108 and the box stays on the custom entry
// with the field open, where choiceOf() alone would jump to the preset.
void SettingsPage::customRoundTaken(int size)
{
    if (size > 0)
        m_settings.setRoundSize(size);
}

void SettingsPage::addDailyGoal()
{
    m_dailyGoal = new QSpinBox;
    m_dailyGoal->setObjectName(QStringLiteral("dailyGoal"));
    m_dailyGoal->setAccessibleName(tr("每日目标"));
    m_dailyGoal->setRange(0, Settings::dailyGoalDeclared.most);
    // The special text stands in for the minimum, 0, which is stored like any other number and
    // means no goal.
    m_dailyGoal->setSpecialValueText(tr("不设"));
    m_dailyGoal->setSingleStep(100);
    m_dailyGoal->setKeyboardTracking(false);
    connect(m_dailyGoal, &QSpinBox::valueChanged, this, [this](int goal) { m_settings.setDailyGoal(goal); });
    auto* row = new QHBoxLayout;
    row->addWidget(rowLabel(tr("每日目标"), m_dailyGoal));
    row->addWidget(m_dailyGoal, 1);
    m_column->addLayout(row);
}

// Shows the stored values in the page's own controls; the sections added to the column are not
// touched here. It may run in the middle of a user's action, since the setters' change signals
// lead here, so it must not write settings.
void SettingsPage::refresh()
{
    for (const auto& [check, flag] : std::as_const(m_checks)) {
        const QSignalBlocker quiet(check);
        check->setChecked((m_settings.*flag)());
    }
    {
        // The blocker keeps the user's choice: unticking the box because the tray icon is off
        // would otherwise store false.
        const QSignalBlocker quiet(m_closeToTray);
        m_closeToTray->setEnabled(m_settings.trayIcon());
        m_closeToTray->setChecked(m_settings.trayIcon() && m_settings.closeToTray());
    }
    for (const auto& [slider, percent, level] : std::as_const(m_volumes)) {
        // A bad value in the file shows as the default and stays in the file until the user moves this.
        const QSignalBlocker quiet(slider);
        slider->setValue((m_settings.*level)());
        // The label normally follows valueChanged, which is blocked here, so it is set by hand. It
        // takes the slider's value, which is held to 0 to 100, so the text agrees with the handle.
        percent->setText(QStringLiteral("%1 %").arg(slider->value()));
    }
    const int size = m_settings.roundSize();
    const int custom = m_roundChoice->count() - 1;
    // The box has five entries, so custom is 4. A size of 54 selects 2 and a size of 100 selects
    // 4; with m_customChosen set it is 4 whatever the size.
    const int choice = m_customChosen ? custom : choiceOf(size);
    {
        const QSignalBlocker quiet(m_customRound);
        m_roundChoice->setCurrentIndex(choice);
        m_customRound->setVisible(choice == custom);
        // With the custom entry chosen and no rounds stored, the field is left alone and goes on
        // showing its prompt.
        if (choice == custom && size > 0)
            m_customRound->setValue(size);
    }
    {
        const QSignalBlocker quiet(m_dailyGoal);
        m_dailyGoal->setValue(m_settings.dailyGoal());
    }
}

void SettingsPage::paintEvent(QPaintEvent*)
{
    // The colour is read from the palette at each paint, so a new palette shows at the next
    // repaint.
    QPainter(this).fillRect(rect(), palette().color(QPalette::Window));
}

} // namespace klb
