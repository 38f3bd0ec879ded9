#pragma once

#include <QString>

namespace klb {

// The desktop's start-at-login entry for this app.
class AutostartEntry {
public:
    virtual ~AutostartEntry() = default;
    // Writes or removes the entry; "" when done, else why not.
    virtual QString set(bool on) = 0;
    virtual bool isSet() const = 0;
};

} // namespace klb
