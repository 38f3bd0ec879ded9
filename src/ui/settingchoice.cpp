/*
 * Ties a labelled combo box to a setting through two functions: refresh() selects the entry whose
 * data equals what read returns, and a choice by the user passes that entry's data to write.
 */
#include "settingchoice.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>

#include <utility>

namespace klb {

SettingChoice::SettingChoice(const QString& label, const QString& objectName, const QList<Choice>& choices, Read read,
                             Write write, QWidget* parent)
    : QWidget(parent)
    , m_choice(new QComboBox)
    , m_read(std::move(read))
{
    auto* name = new QLabel(label);
    name->setTextFormat(Qt::PlainText);
    name->setWordWrap(true);
    m_choice->setObjectName(objectName);
    m_choice->setAccessibleName(label);
    m_choice->setFocusPolicy(Qt::StrongFocus);
    for (const Choice& c : choices)
        m_choice->addItem(c.text, c.value);
    name->setBuddy(m_choice);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(name);
    row->addWidget(m_choice, 1);
    refresh();
    // activated comes from the user's choice and not from setCurrentIndex(), so refresh() needs no
    // signal blocker.
    connect(m_choice, &QComboBox::activated, this,
            [this, write = std::move(write)](int index) { write(m_choice->itemData(index)); });
}

void SettingChoice::refresh()
{
    // findData() gives -1 when no entry matches, which as an index would leave the box blank.
    const int index = m_choice->findData(m_read());
    m_choice->setCurrentIndex(index < 0 ? 0 : index);
}

} // namespace klb
