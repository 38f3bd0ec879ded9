#pragma once

#include "language.h"

namespace klb {

// The app's own texts in the language chosen: the sources are Simplified Chinese, so only
// Traditional has a catalogue (translations/koulingban_zh_Hant.ts, compiled into :/i18n/).
class AppTranslations final {
public:
    // After the QApplication and before the first window; the translator lives as long as the
    // application. False when the catalogue could not be loaded: the texts stay Simplified.
    static bool install(Language language);
    // Takes back what install() put in: the texts read as their Simplified sources again.
    static void remove();
};

} // namespace klb
