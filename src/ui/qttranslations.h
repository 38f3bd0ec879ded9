#pragma once

#include "language.h"

namespace klb {

// Qt's own texts (the file dialogs, the text fields' edit menus, the standard buttons) in the
// Chinese the app's texts are shown in, whatever the session's locale: Debian's
// qt6-translations-l10n (qtbase_zh_CN, qtbase_zh_TW). Without it they stay English, said once on
// the console.
class QtTranslations final {
public:
    // After the QApplication; the translator lives as long as it. False when none was found.
    static bool install(Language language = Language::simplified);
    // Takes back what install() put in, for the language to change.
    static void remove();
};

} // namespace klb
