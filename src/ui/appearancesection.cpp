/*
 * Connects one choice row to the appearance setting: the row reads and writes through two
 * functions, and a change signal refreshes it.
 */
#include "appearancesection.h"

#include "settingchoice.h"
#include "settings.h"

#include <QVBoxLayout>

namespace klb {

// Both functions hold the settings by reference, so the settings must outlive this section.
AppearanceSection::AppearanceSection(Settings& settings, QWidget* parent)
    : QWidget(parent)
{
    // In the order of the setting's values: 0, 1, 2.
    m_row = new SettingChoice(
        tr("外观"), QStringLiteral("appearance"), {{tr("浅色"), 0}, {tr("深色"), 1}, {tr("跟随系统"), 2}},
        [&settings] { return QVariant(settings.appearance()); },
        [&settings](const QVariant& value) { settings.setAppearance(value.toInt()); });
    setObjectName(QStringLiteral("appearanceSection"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    // The row was made without a parent; adding it to the layout gives it to this widget.
    column->addWidget(m_row);
    // Keeps the row right when the setting is changed from elsewhere.
    connect(&settings, &Settings::appearanceChanged, m_row, &SettingChoice::refresh);
}

QComboBox* AppearanceSection::choice() const
{
    return m_row->choice();
}

} // namespace klb
