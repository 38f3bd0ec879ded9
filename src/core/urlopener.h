#pragma once

#include <QUrl>

namespace klb {

// Opens web pages in the system's browser. Whether a browser started is not
// reported.
class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    virtual void open(const QUrl& url) = 0;
};

} // namespace klb
