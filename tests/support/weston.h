#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <memory>

namespace klb {

class E2eDesktop;

// Weston for a test, with its socket in the prepared runtime directory.
class Weston final {
public:
    static inline const QString socketName = QStringLiteral("klb-wayland");

    Weston() = default;
    ~Weston() { stop(); }
    Q_DISABLE_COPY_MOVE(Weston)

    // With backend's options (--backend=...); false if it never listens.
    bool start(E2eDesktop& desk, const QStringList& backend);
    void stop();
    bool running() const { return m_process && m_process->state() == QProcess::Running; }

    // The app as a native client of it: no X server to fall back on, and no decoration of Qt's own
    // over the knock screen.
    static void useFor(QProcessEnvironment& env);

private:
    std::unique_ptr<QProcess> m_process;
};

} // namespace klb
