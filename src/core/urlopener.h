#pragma once

#include <QUrl>

namespace klb {

// Opens web pages in the system's browser, and folders in its file manager.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    // False when nothing on this desktop could be asked to open it (no browser, no xdg-open). Whether the
    // page then showed is not known.
    virtual bool open(const QUrl& url) = 0;
};

} // namespace klb
