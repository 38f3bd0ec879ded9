#include "languagesection.h"

#include "fonts.h"
#include "language.h"
#include "settings.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <iterator>

namespace klb {

namespace {

// Each language named in its own script, whatever the texts are shown in, so that a reader of
// either finds theirs.
struct Choice {
    const char* value;
    const char* name;
};
constexpr Choice languages[] = {
    {LanguageSetting::simplifiedValue, "简体中文"},
    {LanguageSetting::traditionalValue, "繁體中文"},
};

} // namespace

LanguageSection::LanguageSection(Settings& settings, QWidget* parent)
    : QWidget(parent)
    , m_settings(settings)
    , m_choice(new QComboBox)
{
    auto* heading = new QLabel(tr("语言"));
    heading->setTextFormat(Qt::PlainText);
    heading->setFont(Fonts::ui(14, QFont::Bold));

    m_choice->setObjectName(QStringLiteral("language"));
    m_choice->setAccessibleName(tr("界面语言"));
    m_choice->setFocusPolicy(Qt::StrongFocus);
    for (const Choice& c : languages)
        m_choice->addItem(QString::fromUtf8(c.name), QString::fromLatin1(c.value));
    // Not a language's name: said in the texts' own script.
    m_choice->addItem(tr("跟随系统"), QString::fromLatin1(LanguageSetting::systemValue));
    auto* label = new QLabel(tr("界面语言"));
    label->setTextFormat(Qt::PlainText);
    label->setBuddy(m_choice);

    auto* row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(m_choice, 1);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 6, 0, 0);
    column->addWidget(heading);
    column->addLayout(row);

    // Only the user's choice is written; what refresh() shows is not.
    connect(m_choice, &QComboBox::activated, this,
            [this](int index) { m_settings.setLanguage(m_choice->itemData(index).toString()); });
    connect(&m_settings, &Settings::languageChanged, this, &LanguageSection::refresh);
    refresh();
}

void LanguageSection::refresh()
{
    // A value that is none of the three reads as the default, 简体中文.
    const int index = m_choice->findData(m_settings.language());
    m_choice->setCurrentIndex(index < 0 ? 0 : index);
}

} // namespace klb
