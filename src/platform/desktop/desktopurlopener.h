#pragma once

#include "urlopener.h"

namespace klb {

// The desktop's default browser.
class DesktopUrlOpener final : public UrlOpener {
public:
    bool open(const QUrl& url) override;
};

} // namespace klb
