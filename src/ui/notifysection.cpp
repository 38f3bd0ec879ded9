/*
 * Ties two check boxes to their settings in both directions. A click goes through toggled to the
 * setter, and a change signal from Settings comes back to refresh(), which reads the values again.
 */
#include "notifysection.h"

#include "settings.h"

#include <QCheckBox>
#include <QVBoxLayout>

namespace klb {

namespace {

QCheckBox* check(const QString& text, const QString& key, QLayout* column)
{
    auto* box = new QCheckBox(text);
    // The object name is the key after its first slash: "a/b" gives "b".
    box->setObjectName(key.section(u'/', 1));
    box->setAccessibleName(text);
    box->setFocusPolicy(Qt::StrongFocus);
    column->addWidget(box);
    return box;
}

} // namespace

NotifySection::NotifySection(Settings& settings, QWidget* parent)
    : QWidget(parent)
    , m_settings(settings)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_startHidden = check(tr("启动时隐藏到托盘"), Settings::startHiddenKey, column);
    m_notifyWhenHidden = check(tr("隐藏时通知"), Settings::notifyWhenHiddenKey, column);
    connect(m_startHidden, &QCheckBox::toggled, &settings, &Settings::setStartHidden);
    connect(m_notifyWhenHidden, &QCheckBox::toggled, &settings, &Settings::setNotifyWhenHidden);
    connect(&settings, &Settings::startHiddenChanged, this, &NotifySection::refresh);
    connect(&settings, &Settings::notifyWhenHiddenChanged, this, &NotifySection::refresh);
    connect(&settings, &Settings::autostartChanged, this, &NotifySection::refresh);
    // Sets the first state, with the connections already in place.
    refresh();
}

void NotifySection::refresh()
{
    // setChecked() emits toggled only when the state differs, so a refresh that follows a click
    // does not set off another round.
    m_startHidden->setChecked(m_settings.startHidden());
    // It only says how a start at login goes.
    m_startHidden->setEnabled(m_settings.autostart());
    m_notifyWhenHidden->setChecked(m_settings.notifyWhenHidden());
}

} // namespace klb
