#pragma once

#include <QFuture>
#include <QList>
#include <QObject>
#include <QString>

namespace klb {

// Notifications on the desktop, outside the window. Each is shown under a key of the caller's (a kind
// of event): a new one under the same key takes the place of the one before, never stacking.
class DesktopNotifier : public QObject {
    Q_OBJECT

public:
    struct Action {
        QString key;
        QString label;
    };

    using QObject::QObject;

    // True once the desktop shows it; false where nothing can show it (no server), which is said once
    // on the console.
    virtual QFuture<bool> show(const QString& key, const QString& summary, const QString& body,
                               const QList<Action>& actions = {}) = 0;

signals:
    // The person chose one of the actions of the notification last shown under key.
    void actionInvoked(const QString& key, const QString& action);
    // It went (dismissed, expired or taken back).
    void closed(const QString& key);
};

} // namespace klb
