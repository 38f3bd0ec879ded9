/*
 * Builds the settings screen as one scrolling column and ties its controls to Settings in both
 * directions. An edit goes from the control's signal to a setter on Settings; Settings::changed
 * then runs refresh(), which reads the values back into the controls. refresh() blocks the signals
 * of the controls that would write the value straight back, except for the sliders. It
 * dereferences the controls unchecked, so the constructor creates them all before it connects or
 * calls it.
 */
#include "settingspage.h"

#include "backbutton.h"
#include "fonts.h"
#include "navigator.h"
#include "palette.h"
#include "settings.h"
#include "topbar.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QShortcut>
#include <QSlider>
#include <QSpinBox>
#include <QVBoxLayout>

namespace klb {

namespace {

// The label has no parent yet; it gets one when its row's layout is added to the column.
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
    // 0 gives 0; 27, 54 and 108 give 1, 2 and 3; any other size, such as 60, gives 4, the last
    // entry. The order has to match the items added in addRoundSize().
    if (roundSize == 0)
        return 0;
    for (int i = 0; i < int(std::size(SettingsPage::presetRounds)); ++i)
        if (SettingsPage::presetRounds[i] == roundSize)
            return i + 1;
    return int(std::size(SettingsPage::presetRounds)) + 1;
}

} // namespace

// m_body is declared ahead of m_column, so it exists when the layout is built on it. Swapping the
// two members would hand the layout an unset pointer.
SettingsPage::SettingsPage(Navigator& navigator, Settings& settings, QWidget* parent)
    : QWidget(parent)
    , m_navigator(navigator)
    , m_settings(settings)
    , m_body(new QWidget)
    , m_column(new QVBoxLayout(m_body))
{
    setObjectName(QStringLiteral("settingsPage"));
    const ColorScheme& scheme = navigator.scheme();

    auto* topBar = new TopBar(QStringLiteral("设置"), this);
    auto* back = new BackButton(topBar);
    topBar->setLeading(back);
    // Focus given to the page lands on the back button, so the keyboard has a starting point.
    setFocusProxy(back);
    connect(back, &QAbstractButton::clicked, this, [this] { m_navigator.pop(); });
    // Ahead of the slider and the fields, which would take Alt+Left as a plain Left.
    auto* backKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Left), this);
    // Active only while focus is on the page or inside it, so it does not fire for widgets
    // elsewhere in the window.
    backKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(backKey, &QShortcut::activated, this, [this] { m_navigator.pop(); });

    m_body->setObjectName(QStringLiteral("settingsBody"));
    // paintEvent() fills the whole page with the brand colour; the body has to fill its own
    // background to cover that.
    m_body->setAutoFillBackground(true);
    QPalette palette = m_body->palette();
    palette.setColor(QPalette::Window, QColor(scheme.background));
    palette.setColor(QPalette::WindowText, QColor(scheme.onBackground));
    m_body->setPalette(palette);
    m_column->setContentsMargins(16, 12, 16, 16);
    m_column->setSpacing(8);

    // The order of these calls is the order of the rows, as each one appends to m_column.
    addHeading(QStringLiteral("声音"));
    m_knockVolume = addVolume(QStringLiteral("叩击音量"), Settings::knockVolumeKey);
    m_chantVolume = addVolume(QStringLiteral("诵经音量"), Settings::chantVolumeKey);
    addCheck(QStringLiteral("每轮圆满时鸣磬"), Settings::roundBellKey);
    addHeading(QStringLiteral("计数"));
    addRoundSize();
    addDailyGoal();
    addHeading(QStringLiteral("显示"));
    addCheck(QStringLiteral("叩击时显示“功德 +1”"), Settings::floatingMeritKey);
    addHeading(QStringLiteral("桌面"));
    addCheck(QStringLiteral("托盘图标"), Settings::trayIconKey);
    addCheck(QStringLiteral("关闭窗口时留在托盘"), Settings::closeToTrayKey);
    addCheck(QStringLiteral("任意处叩击"), Settings::knockAnywhereKey);
    addShortcut();
    addCheck(QStringLiteral("登录时启动"), Settings::autostartKey);
    // Takes up the spare height, so that the rows stay together at the top of a tall window.
    m_column->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // The body follows the viewport's width; otherwise it would keep its own size and the rows
    // would not stretch.
    scroll->setWidgetResizable(true);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidget(m_body);
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(topBar);
    page->addWidget(scroll, 1);

    connect(&m_settings, &Settings::changed, this, &SettingsPage::refresh);
    refresh();
}

void SettingsPage::addHeading(const QString& text)
{
    auto* heading = new QLabel(text);
    heading->setTextFormat(Qt::PlainText);
    heading->setFont(Fonts::ui(14, QFont::Bold));
    if (m_column->count() > 0)
        m_column->addSpacing(6);
    m_column->addWidget(heading);
}

QCheckBox* SettingsPage::addCheck(const QString& text, const QString& key)
{
    auto* check = new QCheckBox(text);
    // Everything after the first slash: a key "group/name" gives the object name "name".
    check->setObjectName(key.section(u'/', 1));
    check->setAccessibleName(text);
    check->setFocusPolicy(Qt::StrongFocus);
    // toggled also fires when code changes the box, which is why refresh() blocks it.
    connect(check, &QCheckBox::toggled, this, [this, key](bool on) { m_settings.setBool(key, on); });
    // refresh() picks the value by key. A new key needs a branch there as well, or its box is
    // unchecked again at the next refresh.
    m_checks.append({check, key});
    m_column->addWidget(check);
    return check;
}

QSlider* SettingsPage::addVolume(const QString& text, const QString& key)
{
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setObjectName(key.section(u'/', 1));
    slider->setAccessibleName(text);
    slider->setRange(0, 100);
    slider->setSingleStep(5);
    slider->setPageStep(10);
    slider->setFocusPolicy(Qt::StrongFocus);
    auto* percent = new QLabel;
    // Room for the longest text, so that the slider keeps its length while the number changes.
    percent->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("100 %")));
    percent->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A slider starts at 0 and sends no valueChanged when it is set to 0, so the text for that
    // case is put in here.
    percent->setText(QStringLiteral("0 %"));
    // Fires at every step of a drag, so the setting is written while the handle moves, not just
    // when it is let go.
    connect(slider, &QSlider::valueChanged, this, [this, key, percent](int value) {
        percent->setText(QStringLiteral("%1 %").arg(value));
        m_settings.setInt(key, value);
    });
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
    m_roundChoice->setAccessibleName(QStringLiteral("每轮次数"));
    m_roundChoice->addItem(QStringLiteral("不分轮"));
    for (int size : presetRounds)
        m_roundChoice->addItem(QString::number(size));
    m_roundChoice->addItem(QStringLiteral("自定义"));
    m_customRound = new QSpinBox;
    m_customRound->setObjectName(QStringLiteral("customRoundSize"));
    m_customRound->setAccessibleName(QStringLiteral("自定义每轮次数"));
    // Starts at 1 because 0 means no rounds, which is the combo box's first entry.
    m_customRound->setRange(1, Settings::maxRoundSize);
    // A number typed in is taken when it is done, not digit by digit.
    m_customRound->setKeyboardTracking(false);
    // activated comes only from the user's choice, not from setCurrentIndex(), so refresh() can
    // set the index without blocking the combo box.
    connect(m_roundChoice, &QComboBox::activated, this, &SettingsPage::roundChosen);
    // Connected after setRange(), which lifts the value from 0 to 1: the other way round, building
    // the page would store 1 as the round size.
    connect(m_customRound, &QSpinBox::valueChanged, this,
            [this](int size) { m_settings.setInt(Settings::roundSizeKey, size); });
    auto* row = new QHBoxLayout;
    row->addWidget(rowLabel(QStringLiteral("每轮次数"), m_roundChoice));
    row->addWidget(m_roundChoice, 1);
    row->addWidget(m_customRound);
    m_column->addLayout(row);
}

void SettingsPage::roundChosen(int index)
{
    // The reverse of choiceOf(): index 2 stores presetRounds[1], which is 54, and index 4, past
    // the three presets, is the custom entry.
    const int presets = int(std::size(presetRounds));
    if (index == 0)
        m_settings.setInt(Settings::roundSizeKey, 0);
    else if (index <= presets)
        m_settings.setInt(Settings::roundSizeKey, presetRounds[index - 1]);
    else {
        // A box not used yet holds 1, the low end of its range, and that is the round size until
        // another number is entered.
        m_settings.setInt(Settings::roundSizeKey, m_customRound->value());
        // Shown before it is given focus, since a hidden widget cannot take it. The Tab reason
        // makes the spin box select its number, so that typing replaces it.
        m_customRound->setVisible(true);
        m_customRound->setFocus(Qt::TabFocusReason);
    }
    refresh();
}

void SettingsPage::addDailyGoal()
{
    m_dailyGoal = new QSpinBox;
    m_dailyGoal->setObjectName(QStringLiteral("dailyGoal"));
    m_dailyGoal->setAccessibleName(QStringLiteral("每日目标"));
    m_dailyGoal->setRange(0, Settings::maxDailyGoal);
    // Shown in place of the number at the minimum, so a goal of 0 reads as not set.
    m_dailyGoal->setSpecialValueText(QStringLiteral("不设"));
    m_dailyGoal->setSingleStep(100);
    m_dailyGoal->setKeyboardTracking(false);
    connect(m_dailyGoal, &QSpinBox::valueChanged, this,
            [this](int goal) { m_settings.setInt(Settings::dailyGoalKey, goal); });
    auto* row = new QHBoxLayout;
    row->addWidget(rowLabel(QStringLiteral("每日目标"), m_dailyGoal));
    row->addWidget(m_dailyGoal, 1);
    m_column->addLayout(row);
}

void SettingsPage::addShortcut()
{
    // Typed as text ("Ctrl+Alt+K"): a key recorder would keep Tab and trap the keyboard.
    m_shortcut = new QLineEdit;
    m_shortcut->setObjectName(QStringLiteral("knockAnywhereShortcut"));
    m_shortcut->setAccessibleName(QStringLiteral("任意处叩击组合键"));
    m_shortcut->setPlaceholderText(QStringLiteral("Ctrl+Alt+K"));
    // Comes with Enter or when the field loses focus, so half-typed text is not judged.
    connect(m_shortcut, &QLineEdit::editingFinished, this, &SettingsPage::shortcutEdited);
    auto* row = new QHBoxLayout;
    // Indents the row under the check box it belongs to.
    row->addSpacing(24);
    row->addWidget(rowLabel(QStringLiteral("组合键"), m_shortcut));
    row->addWidget(m_shortcut, 1);
    m_column->addLayout(row);
}

void SettingsPage::shortcutEdited()
{
    // "Ctrl+Alt+K" passes as one combination with modifiers; "K" has no modifier, and "Ctrl+K,
    // Ctrl+B" counts as two.
    const QKeySequence keys = QKeySequence::fromString(m_shortcut->text().trimmed(), QKeySequence::PortableText);
    // One combination with a modifier: a bare key would knock whenever it is typed anywhere.
    const bool usable = keys.count() == 1 && (keys[0].keyboardModifiers() & ~Qt::KeypadModifier) != 0 &&
                        keys[0].key() != Qt::Key_unknown;
    if (!usable)
        m_navigator.showNotice(QStringLiteral("组合键无效，请输入如 Ctrl+Alt+K"));
    else
        m_settings.setText(Settings::knockAnywhereShortcutKey, keys.toString(QKeySequence::PortableText));
    // Rejected input gives way to the stored shortcut, and accepted input is shown as stored.
    // Needed here because refresh() leaves the field alone while it has focus.
    m_shortcut->setText(m_settings.knockAnywhereShortcut());
}

void SettingsPage::refresh()
{
    for (const auto& [check, key] : std::as_const(m_checks)) {
        // Without it setChecked() would emit toggled and write the setting from inside its own
        // change signal.
        const QSignalBlocker quiet(check);
        bool on = false;
        if (key == Settings::roundBellKey)
            on = m_settings.roundBell();
        else if (key == Settings::floatingMeritKey)
            on = m_settings.floatingMerit();
        else if (key == Settings::trayIconKey)
            on = m_settings.trayIcon();
        else if (key == Settings::closeToTrayKey)
            on = m_settings.closeToTray();
        else if (key == Settings::knockAnywhereKey)
            on = m_settings.knockAnywhere();
        else if (key == Settings::autostartKey)
            on = m_settings.autostart();
        check->setChecked(on);
    }
    // Not blocked, unlike the others: the percent label is updated only by valueChanged.
    for (auto [slider, value] :
         {std::pair{m_knockVolume, m_settings.knockVolume()}, std::pair{m_chantVolume, m_settings.chantVolume()}}) {
        // The percent beside it follows; the setting already holds the value.
        slider->setValue(value);
    }
    const int size = m_settings.roundSize();
    const int choice = choiceOf(size);
    {
        const QSignalBlocker quiet(m_customRound);
        m_roundChoice->setCurrentIndex(choice);
        const bool custom = choice == m_roundChoice->count() - 1;
        m_customRound->setVisible(custom);
        // A size of 60 is choice 4 of 5 entries, so the box appears with 60. For a preset it is
        // hidden and keeps its number for the next time the custom entry is chosen.
        if (custom && size > 0)
            m_customRound->setValue(size);
    }
    {
        const QSignalBlocker quiet(m_dailyGoal);
        m_dailyGoal->setValue(m_settings.dailyGoal());
    }
    // A change to some other setting must not wipe out what is being typed.
    if (!m_shortcut->hasFocus())
        m_shortcut->setText(m_settings.knockAnywhereShortcut());
    m_shortcut->setEnabled(m_settings.knockAnywhere());
}

void SettingsPage::paintEvent(QPaintEvent*)
{
    QPainter(this).fillRect(rect(), Palette::brand());
}

} // namespace klb
