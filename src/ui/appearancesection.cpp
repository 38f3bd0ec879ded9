#include "appearancesection.h"

#include "settings.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

namespace klb {

AppearanceSection::AppearanceSection(Settings& settings, QWidget* parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_choice(new QComboBox)
{
    setObjectName(QStringLiteral("appearanceSection"));
    auto* label = new QLabel(tr("外观"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    m_choice->setObjectName(QStringLiteral("appearance"));
    m_choice->setAccessibleName(tr("外观"));
    m_choice->setFocusPolicy(Qt::StrongFocus);
    // In the order of the setting's values: 0, 1, 2.
    m_choice->addItem(tr("浅色"));
    m_choice->addItem(tr("深色"));
    m_choice->addItem(tr("跟随系统"));
    label->setBuddy(m_choice);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(label);
    row->addWidget(m_choice, 1);
    refresh();
    connect(m_choice, &QComboBox::activated, &m_settings, [this](int index) { m_settings.setAppearance(index); });
    connect(&m_settings, &Settings::appearanceChanged, this, &AppearanceSection::refresh);
}

void AppearanceSection::refresh()
{
    m_choice->setCurrentIndex(m_settings.appearance());
}

} // namespace klb
