#pragma once

#include "language.h"

#include <QStringList>

class QObject;

namespace klb {

class Settings;

// The language of every text, chosen once at start from display/language.
class LanguageSetup final {
public:
    // The language settings name for a session that prefers sessionLanguages; a bad value reads as
    // Simplified, said once on the console.
    static Language chosen(const Settings& settings, const QStringList& sessionLanguages);
    // Installs Qt's and the app's catalogues for the chosen language, before the first window, and
    // names the application in it. Returns the language installed.
    static Language install(const Settings& settings);
    // From now on, a change of display/language swaps the catalogues at once; every window is told
    // by Qt's LanguageChange and says its texts again.
    static void follow(const Settings& settings, QObject& context);
};

} // namespace klb
