#pragma once

#include <QFuture>
#include <QString>

namespace klb {

// What the platform knows about the installed program.
class AppMetadata {
public:
    virtual ~AppMetadata() = default;
    // The product version text as installed, e.g. "1.0.3+4"; "" when the
    // program has none. Fails when the platform cannot tell.
    virtual QFuture<QString> productVersion() = 0;
};

} // namespace klb
