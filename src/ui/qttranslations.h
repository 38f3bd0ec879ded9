#pragma once

namespace klb {

// Qt's own texts (the file dialogs, the text fields' edit menus, the standard buttons) in Simplified
// Chinese, as every text of the app is, whatever the session's locale: Debian's
// qt6-translations-l10n (qtbase_zh_CN). Without it they stay English, said once on the console.
class QtTranslations final {
public:
    // After the QApplication; the translator lives as long as it. False when none was found.
    static bool install();
};

} // namespace klb
