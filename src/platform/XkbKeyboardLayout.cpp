/*
 * Names the character a key prints under the keyboard layout. The default constructor prefers a
 * live X server: it connects to DISPLAY, sets up the XKB extension and keeps the core keyboard's
 * device id. If any of these steps fails, it compiles the default keymap instead. The named
 * constructor compiles a fixed keymap from a layout and variant. layoutKeyName maps a Mac key code
 * to an XKB keycode, then either reads the server's keymap and state anew or uses the fixed
 * keymap's first group.
 */
#include "platform/XkbKeyboardLayout.h"

#include "platform/KeyPositionTable.h"

#include <xcb/xcb.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

namespace rendivo {

namespace {

// These deleters let unique_ptr release each xkb or xcb object with its own unref or disconnect,
// so every early return frees what was made.
struct ContextDeleter {
    void operator()(xkb_context* p) const { xkb_context_unref(p); }
};
struct KeymapDeleter {
    void operator()(xkb_keymap* p) const { xkb_keymap_unref(p); }
};
struct StateDeleter {
    void operator()(xkb_state* p) const { xkb_state_unref(p); }
};
struct ConnectionDeleter {
    void operator()(xcb_connection_t* p) const { xcb_disconnect(p); }
};

using ContextPtr = std::unique_ptr<xkb_context, ContextDeleter>;
using KeymapPtr = std::unique_ptr<xkb_keymap, KeymapDeleter>;
using StatePtr = std::unique_ptr<xkb_state, StateDeleter>;
using ConnectionPtr = std::unique_ptr<xcb_connection_t, ConnectionDeleter>;

// The printable character of the first keysym at level 0 (no modifiers).
std::optional<QString> characterAt(xkb_keymap* keymap, xkb_keycode_t key, xkb_layout_index_t layout) {
    const xkb_keysym_t* syms = nullptr;
    const int count = xkb_keymap_key_get_syms_by_level(keymap, key, layout, 0, &syms);
    if (count <= 0 || !syms)
        return std::nullopt;
    const std::uint32_t codePoint = xkb_keysym_to_utf32(syms[0]);
    // Drops keysyms with no character (0), C0 controls below 0x20, and DEL with the C1 controls
    // 0x7F–0x9F. For example, Return gives 0x0D and is dropped, while "a" gives 0x61 and is kept.
    if (codePoint == 0 || codePoint < 0x20 || (codePoint >= 0x7F && codePoint < 0xA0))
        return std::nullopt;
    const char32_t text[1] = {char32_t(codePoint)};
    return QString::fromUcs4(text, 1);
}

}  // namespace

struct XkbKeyboardLayout::Impl {
    ContextPtr context;
    KeymapPtr fixedKeymap;       // named layout or system default
    ConnectionPtr connection;    // live X server, when reachable
    std::int32_t deviceId = -1;
};

XkbKeyboardLayout::XkbKeyboardLayout() : d(std::make_unique<Impl>()) {
    d->context.reset(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
    if (!d->context)
        return;
    if (!qEnvironmentVariableIsEmpty("DISPLAY")) {
        ConnectionPtr connection(xcb_connect(nullptr, nullptr));
        // A failed xcb_connect is checked through xcb_connection_has_error here; the extension
        // setup answers 1 on success.
        if (connection && xcb_connection_has_error(connection.get()) == 0 &&
            xkb_x11_setup_xkb_extension(connection.get(), XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                        XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr, nullptr) == 1) {
            const std::int32_t device = xkb_x11_get_core_keyboard_device_id(connection.get());
            if (device >= 0) {
                // The connection is kept only once a device is known. Otherwise it disconnects at
                // the end of this scope and the default keymap is used.
                d->connection = std::move(connection);
                d->deviceId = device;
                return;
            }
        }
    }
    // Null rule names: xkbcommon takes its defaults from the environment or its built-in ones.
    d->fixedKeymap.reset(xkb_keymap_new_from_names(d->context.get(), nullptr, XKB_KEYMAP_COMPILE_NO_FLAGS));
}

XkbKeyboardLayout::XkbKeyboardLayout(const QString& layout, const QString& variant) : d(std::make_unique<Impl>()) {
    d->context.reset(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
    // With no context there is no keymap, and every lookup answers nothing.
    if (!d->context)
        return;
    const QByteArray layoutName = layout.toUtf8();
    const QByteArray variantName = variant.toUtf8();
    xkb_rule_names names{};
    names.layout = layoutName.constData();
    // An empty variant is passed as null so that the layout's default variant applies.
    names.variant = variant.isEmpty() ? nullptr : variantName.constData();
    d->fixedKeymap.reset(xkb_keymap_new_from_names(d->context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
}

XkbKeyboardLayout::~XkbKeyboardLayout() = default;

bool XkbKeyboardLayout::followsDisplay() const { return d->connection != nullptr; }

std::optional<QString> XkbKeyboardLayout::layoutKeyName(std::uint32_t keyCode) const {
    const std::optional<std::uint32_t> xkbKey = xkbKeyCodeForMacKeyCode(keyCode);
    if (!xkbKey || !d->context)
        return std::nullopt;
    if (d->connection) {
        // The server's keymap and active group now: both change when the
        // user switches layouts.
        KeymapPtr keymap(xkb_x11_keymap_new_from_device(d->context.get(), d->connection.get(), d->deviceId,
                                                        XKB_KEYMAP_COMPILE_NO_FLAGS));
        if (!keymap)
            return std::nullopt;
        StatePtr state(xkb_x11_state_new_from_device(keymap.get(), d->connection.get(), d->deviceId));
        if (!state)
            return std::nullopt;
        // The effective group combines the base, latched and locked groups, so it is the layout in
        // use now.
        const xkb_layout_index_t group = xkb_state_serialize_layout(state.get(), XKB_STATE_LAYOUT_EFFECTIVE);
        return characterAt(keymap.get(), *xkbKey, group);
    }
    if (!d->fixedKeymap)
        return std::nullopt;
    // A fixed keymap is always read in its first group.
    return characterAt(d->fixedKeymap.get(), *xkbKey, 0);
}

}  // namespace rendivo
