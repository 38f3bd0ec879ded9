/*
 * Grabs one key combination on the X server for the whole session and calls the bound callback on
 * each fresh press. bind() drops the earlier grab, turns the Qt key and modifiers into a keycode
 * and mask, and asks the server for them; the key events then arrive in nativeEventFilter(). Both
 * sides share m_grabbed, the masks the server has granted, which is empty while nothing is bound.
 * Without an X11 connection the filter is not installed and bind() refuses.
 */
#include "x11globalshortcut.h"

#include <QGuiApplication>

#include <xcb/xcb.h>
#include <xcb/xcb_keysyms.h>

#include <array>
#include <memory>

namespace klb {

namespace {

// The keysym of the combination's key: letters, digits, F1–F12 and Space.
std::optional<xcb_keysym_t> keysymOf(int key)
{
    // Latin keysyms equal their character codes, and the lower-case one names the key without
    // Shift. Qt::Key_K lies 10 past Key_A, which gives 'a' + 10 = 'k'.
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return xcb_keysym_t('a' + (key - Qt::Key_A));
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return xcb_keysym_t('0' + (key - Qt::Key_0));
    // The function keysyms are consecutive, so F12 becomes 0xffbe + 11 = 0xffc9.
    if (key >= Qt::Key_F1 && key <= Qt::Key_F12)
        return xcb_keysym_t(0xffbe + (key - Qt::Key_F1));
    if (key == Qt::Key_Space)
        return xcb_keysym_t(' ');
    return std::nullopt;
}

// Alt is taken as Mod1 and Meta as Mod4. Other Qt modifier bits are dropped, so a combination with
// none of these four gives 0, which bind() refuses.
std::uint16_t modifiersOf(Qt::KeyboardModifiers modifiers)
{
    std::uint16_t mask = 0;
    if (modifiers & Qt::ControlModifier)
        mask |= XCB_MOD_MASK_CONTROL;
    if (modifiers & Qt::AltModifier)
        mask |= XCB_MOD_MASK_1;
    if (modifiers & Qt::ShiftModifier)
        mask |= XCB_MOD_MASK_SHIFT;
    if (modifiers & Qt::MetaModifier)
        mask |= XCB_MOD_MASK_4;
    return mask;
}

// CapsLock and NumLock (Mod2 on every common layout) in every combination.
constexpr std::array<std::uint16_t, 4> lockVariants{0, XCB_MOD_MASK_LOCK, XCB_MOD_MASK_2,
                                                    XCB_MOD_MASK_LOCK | XCB_MOD_MASK_2};

} // namespace

X11GlobalShortcut::X11GlobalShortcut()
{
    // The offscreen platform offers the interface too, without a connection.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    // The connection is Qt's own, so it is borrowed here and not closed in the destructor. The
    // filter stays installed for the object's life and ignores events until a grab exists.
    if (x11 && x11->connection()) {
        m_connection = x11->connection();
        m_root = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data->root;
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
}

X11GlobalShortcut::~X11GlobalShortcut()
{
    // Ungrabbing comes first, while the object is still whole. The application object may already
    // be gone by now, hence the check before the filter is removed.
    unbind();
    if (m_connection && QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool X11GlobalShortcut::available()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 && x11->connection();
}

bool X11GlobalShortcut::bind(const QKeySequence& combination, Activated activated)
{
    // The old grab must go before m_keycode is overwritten, because unbind() ungrabs with that
    // keycode. A refused bind therefore leaves no shortcut at all, not the earlier one.
    unbind();
    if (!m_connection) {
        m_problem =
            QStringLiteral("this session is not X11 (bind the gdbus command of the README to a shortcut instead)");
        m_refusal = Refusal::unavailable;
        return false;
    }
    if (combination.count() != 1) {
        m_problem = QStringLiteral("%1 is not one key combination").arg(combination.toString());
        m_refusal = Refusal::unusable;
        return false;
    }
    const QKeyCombination keys = combination[0];
    const std::optional<xcb_keysym_t> keysym = keysymOf(keys.key());
    const std::uint16_t modifiers = modifiersOf(keys.keyboardModifiers());
    // A key grabbed without a modifier would be lost to every other program, so plain letters are
    // refused like unknown keys.
    if (!keysym || modifiers == 0) {
        m_problem = QStringLiteral("%1 needs a modifier and a letter, digit, F-key or Space")
                        .arg(combination.toString(QKeySequence::PortableText));
        m_refusal = Refusal::unusable;
        return false;
    }
    const std::unique_ptr<xcb_key_symbols_t, void (*)(xcb_key_symbols_t*)> symbols(xcb_key_symbols_alloc(m_connection),
                                                                                   &xcb_key_symbols_free);
    // The list is allocated with malloc and ends in XCB_NO_SYMBOL, so an empty one starts with it.
    // When several keys carry the symbol, the first is taken.
    const std::unique_ptr<xcb_keycode_t, void (*)(void*)> codes(
        symbols ? xcb_key_symbols_get_keycode(symbols.get(), *keysym) : nullptr, &free);
    if (!codes || codes.get()[0] == XCB_NO_SYMBOL) {
        m_problem = QStringLiteral("the keyboard has no key for %1").arg(combination.toString());
        m_refusal = Refusal::noSuchKey;
        return false;
    }
    m_keycode = codes.get()[0];
    m_modifiers = modifiers;
    // Not owner events: the press comes to the root window even over our own.
    for (const std::uint16_t lock : lockVariants) {
        // The server matches a grab's modifiers exactly, so each lock state needs its own.
        // Ctrl+Alt is 4 | 8 = 12, grabbed as 12, 14, 28 and 30. The checked call lets
        // xcb_request_check() wait for the server's verdict on this very grab.
        const xcb_void_cookie_t cookie = xcb_grab_key_checked(m_connection, 0, m_root, modifiers | lock, m_keycode,
                                                              XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        if (xcb_generic_error_t* error = xcb_request_check(m_connection, cookie)) {
            free(error);
            // All four or none: m_grabbed holds just the variants granted so far, and they are
            // given back. The problem and refusal are set afterwards.
            unbind();
            m_problem =
                QStringLiteral("%1 is taken by another program").arg(combination.toString(QKeySequence::PortableText));
            m_refusal = Refusal::taken;
            return false;
        }
        m_grabbed.push_back(modifiers | lock);
    }
    xcb_flush(m_connection);
    m_activated = std::move(activated);
    m_problem.clear();
    m_refusal = Refusal::none;
    return true;
}

// Harmless when nothing is bound. The last problem and refusal are left as they are.
void X11GlobalShortcut::unbind()
{
    if (m_connection) {
        for (const std::uint16_t modifiers : m_grabbed)
            xcb_ungrab_key(m_connection, m_keycode, m_root, modifiers);
        if (!m_grabbed.empty())
            xcb_flush(m_connection);
    }
    m_grabbed.clear();
    m_activated = {};
    m_releasedAt.reset();
}

bool X11GlobalShortcut::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*)
{
    if (m_grabbed.empty() || eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit only marks events sent by another client; masking it leaves the event type.
    const std::uint8_t type = event->response_type & 0x7f;
    if (type != XCB_KEY_PRESS && type != XCB_KEY_RELEASE)
        return false;
    const auto* key = static_cast<const xcb_key_press_event_t*>(message);
    if (key->event != m_root || key->detail != m_keycode)
        return false;
    if (type == XCB_KEY_RELEASE) {
        // Kept for the next press. If release and press both carry time 1500, the key is being
        // held; a release at 1600 and a press at 1900 make a new press.
        m_releasedAt = key->time;
        return true;
    }
    // A held key: the server repeats release and press at one time.
    const bool repeat = m_releasedAt && *m_releasedAt == key->time;
    m_releasedAt.reset();
    if (!repeat && m_activated)
        m_activated();
    // True keeps the event from Qt's own handling, for repeats as well.
    return true;
}

} // namespace klb
