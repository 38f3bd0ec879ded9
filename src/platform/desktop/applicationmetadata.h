#pragma once

#include "appmetadata.h"

namespace klb {

// Answers from the application object, which start-up fills in from the
// build's version.
class ApplicationMetadata final : public AppMetadata {
public:
    QFuture<QString> productVersion() override;
};

} // namespace klb
