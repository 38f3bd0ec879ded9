/*
 * Lets the user type or record the combination for knocking from anywhere, with a status line
 * under the field. Both ways of entry end in edited(), which stores a usable combination and then
 * shows what Settings holds. refresh() runs on changes of the settings and of the status, and
 * greys the controls while the feature is off.
 */
#include "shortcutrow.h"

#include "knockanywherestatus.h"
#include "messages.h"
#include "navigator.h"
#include "settings.h"
#include "shortcutedit.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace klb {

ShortcutRow::ShortcutRow(Navigator& navigator, Settings& settings, const KnockAnywhereStatus* status,
                         QVBoxLayout& column, QObject* parent)
    : QObject(parent)
    , m_navigator(navigator)
    , m_settings(settings)
    , m_said(status)
    , m_edit(new ShortcutEdit)
    , m_record(new QPushButton(tr("录制")))
    , m_status(new QLabel)
{
    // Typed as text ("Ctrl+Alt+K"), or recorded after 录制; Tab always moves on.
    m_edit->setObjectName(QStringLiteral("knockAnywhereShortcut"));
    m_edit->setAccessibleName(tr("任意处叩击组合键"));
    m_edit->setPlaceholderText(QStringLiteral("Ctrl+Alt+K"));
    // During a recording the field is empty, which is no finished entry; the recorded signal below
    // brings the result instead.
    connect(m_edit, &QLineEdit::editingFinished, this, [this] {
        if (!m_edit->recording())
            edited();
    });
    connect(m_edit, &ShortcutEdit::recorded, this, &ShortcutRow::edited);
    m_record->setObjectName(QStringLiteral("recordShortcut"));
    m_record->setAccessibleName(tr("录制组合键"));
    connect(m_record, &QPushButton::clicked, m_edit, &ShortcutEdit::record);
    connect(m_edit, &ShortcutEdit::recordingChanged, m_record, [this](bool on) { m_record->setDisabled(on); });
    auto* label = new QLabel(tr("组合键"));
    label->setTextFormat(Qt::PlainText);
    label->setBuddy(m_edit);
    auto* row = new QHBoxLayout;
    row->addSpacing(24);
    row->addWidget(label);
    row->addWidget(m_edit, 1);
    row->addWidget(m_record);
    column.addLayout(row);
    // What the desktop made of it, beside the field.
    m_status->setObjectName(QStringLiteral("knockAnywhereStatus"));
    m_status->setTextFormat(Qt::PlainText);
    m_status->setWordWrap(true);
    m_status->setContentsMargins(24, 0, 0, 0);
    m_status->hide();
    column.addWidget(m_status);
    // The status is optional; without it the line below the field stays empty and hidden.
    if (m_said)
        connect(m_said, &KnockAnywhereStatus::changed, this, &ShortcutRow::refresh);
    connect(&m_settings, &Settings::knockAnywhereChanged, this, &ShortcutRow::refresh);
    connect(&m_settings, &Settings::knockAnywhereShortcutChanged, this, &ShortcutRow::refresh);
    refresh();
}

QLineEdit* ShortcutRow::edit() const
{
    return m_edit;
}

void ShortcutRow::edited()
{
    // Text that gives no combination, two in a row ("Ctrl+K, Ctrl+C") or a bare "K" is refused
    // below. The keypad flag is masked out because it only tells where a key sits.
    const QKeySequence keys = QKeySequence::fromString(m_edit->text().trimmed(), QKeySequence::PortableText);
    // One combination with a modifier: a bare key would knock whenever it is typed anywhere.
    const bool usable = keys.count() == 1 && (keys[0].keyboardModifiers() & ~Qt::KeypadModifier) != 0 &&
                        keys[0].key() != Qt::Key_unknown;
    if (!usable)
        m_navigator.showNotice(Messages::text(Message::shortcutInvalid));
    else
        m_settings.setKnockAnywhereShortcut(keys.toString(QKeySequence::PortableText));
    // Read back from Settings in both cases, so refused text gives way to the combination still in
    // force.
    m_edit->setText(m_settings.knockAnywhereShortcut());
}

void ShortcutRow::refresh()
{
    // A field with the focus may hold half-typed text or a recording, which a change elsewhere
    // must not overwrite; edited() sets the text when the entry ends.
    if (!m_edit->hasFocus())
        m_edit->setText(m_settings.knockAnywhereShortcut());
    m_edit->setEnabled(m_settings.knockAnywhere());
    // recording() is tested too, so that a refresh in the middle of a recording does not enable
    // the button again.
    m_record->setEnabled(m_settings.knockAnywhere() && !m_edit->recording());
    // The && binds before the ?:, so the text is empty when there is no status object or the
    // feature is off, and an empty text hides the label.
    const QString refused = m_said && m_settings.knockAnywhere() ? m_said->text() : QString();
    m_status->setText(refused);
    m_status->setVisible(!refused.isEmpty());
    // Heard with the field, where a screen reader is.
    m_edit->setAccessibleDescription(refused);
}

} // namespace klb
