#pragma once

#include "e2edesktop.h"

#include <QObject>
#include <QPoint>
#include <QProcess>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace klb {

// What every test of the real binary shares: the desktop, a run directory of its own for each test
// function with the desktop prepared in it, and no app left running afterwards.
class E2eTest : public QObject {
    Q_OBJECT

public:
    E2eTest(E2eDesktop& desk, QString root);

    // The test main for Test: see E2eDesktop::exec.
    template <typename Test>
    static int exec(int argc, char* argv[],
                    const QStringList& tools = {QStringLiteral("Xvfb"), QStringLiteral("xdotool")},
                    QSize screen = {640, 800})
    {
        return E2eDesktop::exec(
            argc, argv, tools, [](E2eDesktop& desk, const QString& root) { return std::make_unique<Test>(desk, root); },
            screen);
    }

protected:
    // A test's own steps once the desktop is prepared, and before its run directory goes.
    virtual void prepareRun() {}
    virtual void finishRun() {}

    // The app's window once it is painted, with the woodblock's centre in block; 0 (saying why) if
    // it never is.
    WId openWindow(QProcess* app, QPoint* block);
    // 小木板, opened from the knock screen's menu (Shift+F10): its window once it shows and the main
    // window is gone, or 0 (saying why).
    WId openMiniWoodblock(QProcess* app, WId window);
    // Asks the app to quit as a desktop does; it must end cleanly.
    static void quit(QProcess* app);

    // Scratch space for the whole run, and the directory of the test function under way.
    const QString& root() const { return m_root; }
    const QTemporaryDir& runDir() const { return *m_dir; }

    E2eDesktop& m_desk;

private slots:
    void init();
    void cleanup();

private:
    QString m_root;
    std::optional<QTemporaryDir> m_dir;
};

} // namespace klb
