#include "languagesection.h"

#include "fonts.h"
#include "language.h"
#include "settingchoice.h"
#include "settings.h"

#include <QLabel>
#include <QVBoxLayout>

namespace klb {

LanguageSection::LanguageSection(Settings& settings, QWidget* parent)
    : QWidget(parent)
{
    // Each language named in its own script, whatever the texts are shown in, so that a reader of
    // either finds theirs; 跟随系统, no language's name, in the texts' own. A value that is none of
    // the three reads as the default, 简体中文.
    const QList<SettingChoice::Choice> languages{
        {QStringLiteral("简体中文"), QString::fromLatin1(LanguageSetting::simplifiedValue)},
        {QStringLiteral("繁體中文"), QString::fromLatin1(LanguageSetting::traditionalValue)},
        {tr("跟随系统"), QString::fromLatin1(LanguageSetting::systemValue)},
    };
    m_row = new SettingChoice(
        tr("界面语言"), QStringLiteral("language"), languages, [&settings] { return QVariant(settings.language()); },
        [&settings](const QVariant& value) { settings.setLanguage(value.toString()); });
    auto* heading = new QLabel(tr("语言"));
    heading->setTextFormat(Qt::PlainText);
    heading->setFont(Fonts::ui(14, QFont::Bold));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 6, 0, 0);
    column->addWidget(heading);
    column->addWidget(m_row);
    connect(&settings, &Settings::languageChanged, m_row, &SettingChoice::refresh);
}

QComboBox* LanguageSection::choice() const
{
    return m_row->choice();
}

} // namespace klb
