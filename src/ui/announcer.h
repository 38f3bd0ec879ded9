#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

namespace klb {

// Speaks a line through the screen reader without showing anything: a
// notification in the accessibility tree. post() gives at most one line a
// second, and the latest line always comes.
class Announcer final : public QWidget {
    Q_OBJECT

public:
    static constexpr int intervalMs = 1000;

    explicit Announcer(QWidget* parent = nullptr);

    void say(const QString& text);
    void post(const QString& text);
    QString text() const { return m_text; }

    // Tells assistive technology that widget, a notification, has a new line.
    static void announce(QWidget* widget);

private:
    QString m_text;
    QString m_pending;
    QElapsedTimer m_last;
    QTimer m_later;
};

} // namespace klb
