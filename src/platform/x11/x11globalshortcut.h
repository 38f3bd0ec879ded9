#pragma once

#include "globalshortcut.h"

#include <QAbstractNativeEventFilter>

#include <cstdint>
#include <optional>
#include <vector>

struct xcb_connection_t;

namespace klb {

// The global shortcut on X11: a passive grab of the one combination on the
// root window, in each of its NumLock and CapsLock variants, so the server
// sends the app that key and no other.
class X11GlobalShortcut final : public GlobalShortcut, private QAbstractNativeEventFilter {
public:
    X11GlobalShortcut();
    ~X11GlobalShortcut() override;
    X11GlobalShortcut(const X11GlobalShortcut&) = delete;
    X11GlobalShortcut& operator=(const X11GlobalShortcut&) = delete;

    // Whether this session is an X11 one at all.
    static bool available();

    bool bind(const QKeySequence& combination, Activated activated) override;
    void unbind() override;
    QString problem() const override { return m_problem; }
    Refusal refusal() const override { return m_refusal; }

private:
    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    xcb_connection_t* m_connection = nullptr;
    std::uint32_t m_root = 0;
    std::uint8_t m_keycode = 0;
    std::uint16_t m_modifiers = 0;
    std::vector<std::uint16_t> m_grabbed;
    // The time of the last release: the server's autorepeat sends a press at that very time.
    std::optional<std::uint32_t> m_releasedAt;
    Activated m_activated;
    QString m_problem;
    Refusal m_refusal = Refusal::none;
};

} // namespace klb
