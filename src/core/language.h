#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace klb {

// The script the app's texts are shown in.
enum class Language { simplified, traditional };

// display/language: "zh_Hans" (简体中文), "zh_Hant" (繁體中文) or "system" (跟随系统).
class LanguageSetting final {
public:
    static constexpr const char* simplifiedValue = "zh_Hans";
    static constexpr const char* traditionalValue = "zh_Hant";
    static constexpr const char* systemValue = "system";

    // The language value names, following the session's languages (QLocale::uiLanguages(), most
    // wanted first) for "system": its first Chinese one decides, zh_TW, zh_HK and zh_MO reading
    // Traditional and every other Simplified; with none, Simplified. None for a value that is not
    // one of the three.
    static std::optional<Language> resolve(const QString& value, const QStringList& sessionLanguages);
};

} // namespace klb
