#pragma once

#include "urlopener.h"

namespace klb {

// The desktop's default browser.
class DesktopUrlOpener final : public UrlOpener {
public:
    void open(const QUrl& url) override;
};

} // namespace klb
