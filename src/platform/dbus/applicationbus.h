#pragma once

#include <QString>

#include <memory>

namespace klb {

class AppActions;
class ApplicationService;

// The app on the session bus: the bus name of its application id, and
// org.freedesktop.Application at the object path derived from that id.
class ApplicationBus final {
public:
    explicit ApplicationBus(QString appId);
    ~ApplicationBus();
    ApplicationBus(const ApplicationBus&) = delete;
    ApplicationBus& operator=(const ApplicationBus&) = delete;

    // "/com/example/koulingban" for "com.example.koulingban".
    static QString objectPath(const QString& appId);

    // True when a copy already owns the name on this session's bus and has
    // been asked to Activate, or to perform action where one is named; false
    // with no bus, no owner or no answer.
    bool activateRunning(const QString& action = {}) const;

    // Exports the interface over actions, then takes the name, so a call
    // queued by the bus while the app started finds the window. False when
    // there is no bus, or (said on the console) the name is taken.
    bool publish(AppActions& actions);

private:
    const QString m_appId;
    std::unique_ptr<ApplicationService> m_service;
};

} // namespace klb
