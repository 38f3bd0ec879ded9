#pragma once

#include <QObject>

class QSocketNotifier;

namespace klb {

// Turns SIGTERM, SIGINT and SIGHUP into a normal quit of the event loop, so
// a logout or Ctrl+C still writes everything counted.
class QuitSignals final : public QObject {
public:
    explicit QuitSignals(QObject* parent = nullptr);
    ~QuitSignals() override;

private:
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace klb
