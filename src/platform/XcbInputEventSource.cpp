#include "platform/XcbInputEventSource.h"

#include "model/LogCategories.h"
#include "platform/OwnShortcutGrabs.h"
#include "platform/XcbConnection.h"
#include "platform/XcbScreenLayout.h"

#include <xcb/xcb.h>
#include <xcb/xcbext.h>
#include <xcb/xinput.h>
#include <xkbcommon/xkbcommon-x11.h>
#include <xkbcommon/xkbcommon.h>

#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <QElapsedTimer>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <set>
#include <thread>

namespace rendivo {

namespace {

using xcb::Reply;

struct KeymapDeleter {
    void operator()(xkb_keymap* k) const { xkb_keymap_unref(k); }
};
struct StateDeleter {
    void operator()(xkb_state* s) const { xkb_state_unref(s); }
};
struct ContextDeleter {
    void operator()(xkb_context* c) const { xkb_context_unref(c); }
};

std::unique_ptr<xcb::Connection> connectTo(const QString& displayName) {
    try {
        return std::make_unique<xcb::Connection>(displayName);
    } catch (const Error&) {
        return nullptr;
    }
}

// XInput2 must be announced on a connection before its events can be chosen.
bool announceXInput2(xcb_connection_t* c) {
    const xcb_query_extension_reply_t* ext = xcb_get_extension_data(c, &xcb_input_id);
    if (!ext || !ext->present)
        return false;
    Reply<xcb_input_xi_query_version_reply_t> version(
        xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr));
    return version && version->major_version >= 2;
}

// The keysyms that only modify other keys: their presses are never reported
// on their own.
bool isModifierKeysym(xkb_keysym_t sym) {
    return (sym >= XKB_KEY_Shift_L && sym <= XKB_KEY_Hyper_R) ||
           (sym >= XKB_KEY_ISO_Lock && sym <= XKB_KEY_ISO_Level5_Lock) || sym == XKB_KEY_Mode_switch ||
           sym == XKB_KEY_Num_Lock;
}

SpecialKey specialKeyFor(xkb_keysym_t sym) {
    switch (sym) {
    case XKB_KEY_Return: return SpecialKey::returnKey;
    case XKB_KEY_KP_Enter: return SpecialKey::keypadEnter;
    case XKB_KEY_Tab:
    case XKB_KEY_ISO_Left_Tab: return SpecialKey::tab;
    case XKB_KEY_BackSpace: return SpecialKey::deleteBackward;
    case XKB_KEY_Delete: return SpecialKey::deleteForward;
    case XKB_KEY_Escape: return SpecialKey::escape;
    case XKB_KEY_Home: return SpecialKey::home;
    case XKB_KEY_End: return SpecialKey::end;
    case XKB_KEY_Prior: return SpecialKey::pageUp;
    case XKB_KEY_Next: return SpecialKey::pageDown;
    case XKB_KEY_Left: return SpecialKey::leftArrow;
    case XKB_KEY_Right: return SpecialKey::rightArrow;
    case XKB_KEY_Down: return SpecialKey::downArrow;
    case XKB_KEY_Up: return SpecialKey::upArrow;
    default: break;
    }
    if (sym >= XKB_KEY_F1 && sym <= XKB_KEY_F12)
        return SpecialKey(int(SpecialKey::f1) + int(sym - XKB_KEY_F1));
    return SpecialKey::none;
}

double primaryHeightOf(const xcb::ScreenLayout& layout) {
    return layout.outputs.empty() ? 0 : layout.outputs.front().pixels.height() / layout.scale;
}

// A root window position in points from the primary screen's top left,
// turned to count y upwards from its bottom.
QPointF locationOf(QPoint root, const xcb::ScreenLayout& layout) {
    const QRectF top = layout.toPoints(QRect(root.x(), root.y(), 0, 0));
    return QPointF(top.x(), primaryHeightOf(layout) - top.y());
}

}  // namespace

// ---- Listener --------------------------------------------------------------

// Owns the event connection and the thread that reads it. Everything but
// the constructor, `start` and the destructor runs on that thread.
class XcbInputEventSource::Listener {
public:
    Listener(XcbInputEventSource* owner, std::uint64_t generation) : m_owner(owner), m_generation(generation) {}

    ~Listener() {
        if (m_thread.joinable()) {
            const std::uint64_t one = 1;
            [[maybe_unused]] ssize_t n = ::write(m_wakeFd, &one, sizeof one);
            m_thread.join();
        }
        if (m_wakeFd >= 0)
            ::close(m_wakeFd);
    }

    bool start(const QString& displayName, bool keyboard) {
        m_connection = connectTo(displayName);
        if (!m_connection)
            return false;
        xcb_connection_t* c = m_connection->get();
        if (!announceXInput2(c))
            return false;
        m_root = m_connection->root();
        m_xiOpcode = xcb_get_extension_data(c, &xcb_input_id)->major_opcode;
        m_pidAtom = m_connection->atom("_NET_WM_PID");
        char host[256] = {};
        if (::gethostname(host, sizeof host - 1) == 0)
            m_hostName = QByteArray(host);

        keyboard = keyboard && setUpKeyboard();

        std::uint32_t mask = XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS;
        if (keyboard)
            mask |= XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE;
        struct {
            xcb_input_event_mask_t head;
            std::uint32_t mask;
        } selection{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, mask};
        Reply<xcb_generic_error_t> error(
            xcb_request_check(c, xcb_input_xi_select_events_checked(c, m_root, 1, &selection.head)));
        if (error)
            return false;

        m_wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (m_wakeFd < 0)
            return false;
        m_thread = std::thread([this] { run(); });
        pthread_setname_np(m_thread.native_handle(), "rendivo.input");
        return true;
    }

private:
    bool setUpKeyboard() {
        xcb_connection_t* c = m_connection->get();
        if (!xkb_x11_setup_xkb_extension(c, XKB_X11_MIN_MAJOR_XKB_VERSION, XKB_X11_MIN_MINOR_XKB_VERSION,
                                         XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr, nullptr, nullptr,
                                         nullptr))
            return false;
        m_keyboardID = xkb_x11_get_core_keyboard_device_id(c);
        if (m_keyboardID < 0)
            return false;
        m_context.reset(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
        return m_context && loadKeymap();
    }

    // (Re)reads the keymap and the current modifier and group state; from
    // then on the state follows the raw key presses and releases.
    bool loadKeymap() {
        xcb_connection_t* c = m_connection->get();
        std::unique_ptr<xkb_keymap, KeymapDeleter> keymap(
            xkb_x11_keymap_new_from_device(m_context.get(), c, m_keyboardID, XKB_KEYMAP_COMPILE_NO_FLAGS));
        if (!keymap)
            return false;
        std::unique_ptr<xkb_state, StateDeleter> state(xkb_x11_state_new_from_device(keymap.get(), c, m_keyboardID));
        std::unique_ptr<xkb_state, StateDeleter> scratch(xkb_state_new(keymap.get()));
        if (!state || !scratch)
            return false;
        m_keymap = std::move(keymap);
        m_state = std::move(state);
        m_scratch = std::move(scratch);
        return true;
    }

    void run() {
        xcb_connection_t* c = m_connection->get();
        std::array<pollfd, 2> fds{{{xcb_get_file_descriptor(c), POLLIN, 0}, {m_wakeFd, POLLIN, 0}}};
        for (;;) {
            while (xcb_generic_event_t* raw = xcb_poll_for_event(c)) {
                Reply<xcb_generic_event_t> event(raw);
                handle(event.get());
            }
            if (xcb_connection_has_error(c)) {
                qCWarning(log::events, "Input monitoring ended: the X connection was lost");
                return;
            }
            if (::poll(fds.data(), fds.size(), -1) < 0 && errno != EINTR)
                return;
            if (fds[1].revents & POLLIN)
                return;
        }
    }

    void handle(xcb_generic_event_t* event) {
        const std::uint8_t type = event->response_type & 0x7f;
        if (type == XCB_MAPPING_NOTIFY) {
            if (m_keymap && !loadKeymap())
                qCWarning(log::events, "Could not reload the keyboard map");
            return;
        }
        if (type != XCB_GE_GENERIC)
            return;
        auto* generic = reinterpret_cast<xcb_ge_generic_event_t*>(event);
        if (generic->extension != m_xiOpcode)
            return;
        switch (generic->event_type) {
        case XCB_INPUT_RAW_BUTTON_PRESS:
            buttonPressed(reinterpret_cast<xcb_input_raw_button_press_event_t*>(event)->detail);
            break;
        case XCB_INPUT_RAW_KEY_PRESS: {
            auto* key = reinterpret_cast<xcb_input_raw_key_press_event_t*>(event);
            keyPressed(key->detail, (key->flags & XCB_INPUT_KEY_EVENT_FLAGS_KEY_REPEAT) != 0);
            break;
        }
        case XCB_INPUT_RAW_KEY_RELEASE: {
            auto* key = reinterpret_cast<xcb_input_raw_key_release_event_t*>(event);
            keyReleased(key->detail);
            break;
        }
        default:
            break;
        }
    }

    void buttonPressed(std::uint32_t physical) {
        xcb_connection_t* c = m_connection->get();
        // Raw events report the device's button; the pointer mapping (a
        // left-handed setup) decides which button it is.
        std::uint32_t logical = physical;
        Reply<xcb_get_pointer_mapping_reply_t> mapping(
            xcb_get_pointer_mapping_reply(c, xcb_get_pointer_mapping(c), nullptr));
        if (mapping && physical >= 1 && physical <= std::uint32_t(xcb_get_pointer_mapping_map_length(mapping.get())))
            logical = xcb_get_pointer_mapping_map(mapping.get())[physical - 1];
        if (logical == 0 || (logical >= 4 && logical <= 7))
            return;  // disabled button, or a wheel step
        // The raw event carries no position, and the pointer may have moved
        // on by the time the owner's thread gets to it: the place is read
        // here, in the server's order right after the press.
        const PointerPlace place = pointerPlace();
        if (place.overOwnWindow)
            return;
        const std::optional<QPoint> at = place.root;
        const MouseButton button = logical == 1 ? MouseButton::left
                                   : logical == 3 ? MouseButton::right
                                                  : MouseButton::other;
        // The owner is the context: the call is dropped if it is gone.
        XcbInputEventSource* owner = m_owner;
        const std::uint64_t generation = m_generation;
        QMetaObject::invokeMethod(
            owner, [owner, generation, button, at] { owner->deliverMouseDown(generation, button, at); },
            Qt::QueuedConnection);
    }

    void keyPressed(xkb_keycode_t key, bool flaggedRepeat) {
        if (!m_state)
            return;
        // A press of a key that is already down is the key being held.
        const bool repeat = flaggedRepeat || m_down.count(key) > 0;
        m_down.insert(key);
        if (repeat)
            return;
        // Our own global shortcuts are not presses of another application.
        // The first eight modifiers of an X keymap are the core ones.
        const auto coreState =
            std::uint16_t(xkb_state_serialize_mods(m_state.get(), XKB_STATE_MODS_EFFECTIVE) & 0xFF);
        if (key <= 0xFF && xcb::OwnShortcutGrabs::holds(std::uint8_t(key), coreState)) {
            xkb_state_update_key(m_state.get(), key, XKB_KEY_DOWN);
            return;
        }

        const xkb_layout_index_t layout = xkb_state_key_get_layout(m_state.get(), key);
        const xkb_keysym_t* syms = nullptr;
        const int count =
            layout == XKB_LAYOUT_INVALID
                ? 0
                : xkb_keymap_key_get_syms_by_level(m_keymap.get(), key, layout, 0, &syms);
        const xkb_keysym_t base = count > 0 ? syms[0] : XKB_KEY_NoSymbol;

        KeyDownEvent event;
        event.modifiers.control = modActive(XKB_MOD_NAME_CTRL);
        event.modifiers.option = modActive(XKB_MOD_NAME_ALT);
        event.modifiers.shift = modActive(XKB_MOD_NAME_SHIFT);
        event.modifiers.command = modActive(XKB_MOD_NAME_LOGO);
        event.specialKey = specialKeyFor(base);
        event.charactersIgnoringModifiers = charactersWithShiftOnly(key, layout, event.modifiers.shift);
        if (base != XKB_KEY_NoSymbol) {
            std::array<char, 64> name{};
            if (xkb_keysym_get_name(base, name.data(), name.size()) > 0)
                event.keyName = QString::fromUtf8(name.data());
        }

        xkb_state_update_key(m_state.get(), key, XKB_KEY_DOWN);

        if (base == XKB_KEY_NoSymbol || isModifierKeysym(base))
            return;
        if (focusIsOwnWindow())
            return;
        XcbInputEventSource* owner = m_owner;
        const std::uint64_t generation = m_generation;
        QMetaObject::invokeMethod(
            owner, [owner, generation, event] { owner->deliverKeyDown(generation, event); },
            Qt::QueuedConnection);
    }

    void keyReleased(xkb_keycode_t key) {
        // A release of a key pressed before monitoring began is still
        // applied: the state was read from the server with that key down.
        m_down.erase(key);
        if (m_state)
            xkb_state_update_key(m_state.get(), key, XKB_KEY_UP);
    }

    bool modActive(const char* name) const {
        return xkb_state_mod_name_is_active(m_state.get(), name, XKB_STATE_MODS_EFFECTIVE) > 0;
    }

    // What the key types in the current group with Shift (and Num Lock, for
    // the keypad) as the only modifiers.
    QString charactersWithShiftOnly(xkb_keycode_t key, xkb_layout_index_t layout, bool shift) {
        if (layout == XKB_LAYOUT_INVALID)
            return {};
        const xkb_mod_index_t shiftIndex = xkb_keymap_mod_get_index(m_keymap.get(), XKB_MOD_NAME_SHIFT);
        const xkb_mod_index_t numIndex = xkb_keymap_mod_get_index(m_keymap.get(), XKB_MOD_NAME_NUM);
        xkb_mod_mask_t depressed = 0;
        if (shift && shiftIndex != XKB_MOD_INVALID)
            depressed |= 1u << shiftIndex;
        xkb_mod_mask_t locked = 0;
        if (numIndex != XKB_MOD_INVALID &&
            xkb_state_mod_index_is_active(m_state.get(), numIndex, XKB_STATE_MODS_LOCKED) > 0)
            locked |= 1u << numIndex;
        xkb_state_update_mask(m_scratch.get(), depressed, 0, locked, 0, 0, layout);
        std::array<char, 64> text{};
        xkb_state_key_get_utf8(m_scratch.get(), key, text.data(), text.size());
        return QString::fromUtf8(text.data());
    }

    // ---- own windows ----

    // A window belongs to this process when its _NET_WM_PID is ours and its
    // WM_CLIENT_MACHINE, when set, is this host.
    bool isOwnWindow(xcb_window_t window) {
        if (m_pidAtom == XCB_ATOM_NONE)
            return false;
        xcb_connection_t* c = m_connection->get();
        const auto pidCookie = xcb_get_property(c, 0, window, m_pidAtom, XCB_ATOM_CARDINAL, 0, 1);
        const auto hostCookie =
            xcb_get_property(c, 0, window, XCB_ATOM_WM_CLIENT_MACHINE, XCB_ATOM_STRING, 0, 64);
        Reply<xcb_get_property_reply_t> pid(xcb_get_property_reply(c, pidCookie, nullptr));
        Reply<xcb_get_property_reply_t> host(xcb_get_property_reply(c, hostCookie, nullptr));
        if (!pid || pid->format != 32 || xcb_get_property_value_length(pid.get()) < 4)
            return false;
        const auto value = *static_cast<const std::uint32_t*>(xcb_get_property_value(pid.get()));
        if (value != std::uint32_t(::getpid()))
            return false;
        if (host && host->format == 8 && xcb_get_property_value_length(host.get()) > 0) {
            const QByteArray name(static_cast<const char*>(xcb_get_property_value(host.get())),
                                  xcb_get_property_value_length(host.get()));
            return name == m_hostName;
        }
        return true;
    }

    struct PointerPlace {
        std::optional<QPoint> root;  // root window coordinates
        bool overOwnWindow = false;
    };

    // Where the pointer is, and whether one of the windows under it, from
    // the top-level one down, is ours.
    PointerPlace pointerPlace() {
        xcb_connection_t* c = m_connection->get();
        PointerPlace place;
        xcb_window_t window = m_root;
        for (int depth = 0; depth < 32; ++depth) {
            Reply<xcb_query_pointer_reply_t> reply(xcb_query_pointer_reply(c, xcb_query_pointer(c, window), nullptr));
            if (!reply)
                return place;
            if (depth == 0 && reply->same_screen)
                place.root = QPoint(reply->root_x, reply->root_y);
            if (reply->child == XCB_WINDOW_NONE)
                return place;
            window = reply->child;
            if (isOwnWindow(window)) {
                place.overOwnWindow = true;
                return place;
            }
        }
        return place;
    }

    bool pointerIsOverOwnWindow() { return pointerPlace().overOwnWindow; }

    // The focused window and its ancestors; with the focus following the
    // pointer, the windows under the pointer.
    bool focusIsOwnWindow() {
        xcb_connection_t* c = m_connection->get();
        Reply<xcb_get_input_focus_reply_t> focus(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
        if (!focus)
            return false;
        if (focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT || focus->focus == XCB_WINDOW_NONE)
            return focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT && pointerIsOverOwnWindow();
        xcb_window_t window = focus->focus;
        for (int depth = 0; depth < 32 && window != m_root && window != XCB_WINDOW_NONE; ++depth) {
            if (isOwnWindow(window))
                return true;
            Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c, xcb_query_tree(c, window), nullptr));
            if (!tree)
                return false;
            window = tree->parent;
        }
        return false;
    }

    XcbInputEventSource* m_owner;
    const std::uint64_t m_generation;
    std::unique_ptr<xcb::Connection> m_connection;
    xcb_window_t m_root = XCB_WINDOW_NONE;
    std::uint8_t m_xiOpcode = 0;
    xcb_atom_t m_pidAtom = XCB_ATOM_NONE;
    QByteArray m_hostName;
    std::int32_t m_keyboardID = -1;
    std::unique_ptr<xkb_context, ContextDeleter> m_context;
    std::unique_ptr<xkb_keymap, KeymapDeleter> m_keymap;
    std::unique_ptr<xkb_state, StateDeleter> m_state;
    std::unique_ptr<xkb_state, StateDeleter> m_scratch;
    std::set<xkb_keycode_t> m_down;
    int m_wakeFd = -1;
    std::thread m_thread;
};

// ---- Source ----------------------------------------------------------------

struct XcbInputEventSource::Impl {
    QString displayName;
    std::unique_ptr<xcb::Connection> query;  // main-thread requests only
    std::optional<xcb::ScreenLayout> layout;
    QElapsedTimer layoutAge;
    std::optional<bool> keyboardAllowed;
    std::unique_ptr<Listener> listener;
    std::uint64_t generation = 0;
    bool monitoring = false;
    bool keyboard = false;
    // The pointer query in flight and the last answer: a sample never waits
    // for the server, which a screen capture may hold grabbed for a moment.
    std::optional<xcb_query_pointer_cookie_t> pointerQuery;
    std::optional<QPoint> lastPointer;

    // The screen layout, read again when it is older than a second so that
    // a monitor change during a take is followed without a query per sample.
    const xcb::ScreenLayout* currentLayout() {
        if (!query || query->hasFailed())
            return nullptr;
        if (!layout || !layoutAge.isValid() || layoutAge.elapsed() > 1000) {
            layout = xcb::readScreenLayout(*query);
            layoutAge.start();
        }
        return &*layout;
    }
};

XcbInputEventSource::XcbInputEventSource(QString displayName, QObject* parent)
    : InputEventSource(parent), d(std::make_unique<Impl>()) {
    d->displayName = std::move(displayName);
    d->query = connectTo(d->displayName);
    if (!d->query)
        qCWarning(log::events, "Cannot open the X display for input events");
}

XcbInputEventSource::~XcbInputEventSource() {
    stopMonitoring();
}

bool XcbInputEventSource::startMonitoring(bool keyboard) {
    stopMonitoring();
    auto listener = std::make_unique<Listener>(this, ++d->generation);
    if (!listener->start(d->displayName, keyboard)) {
        qCWarning(log::events, "Input monitoring is not available on this display");
        return false;
    }
    d->listener = std::move(listener);
    d->monitoring = true;
    d->keyboard = keyboard;
    return true;
}

void XcbInputEventSource::stopMonitoring() {
    d->listener.reset();  // joins the listener thread
    d->monitoring = false;
    d->keyboard = false;
    ++d->generation;  // presses still queued for this thread are dropped
}

void XcbInputEventSource::deliverMouseDown(std::uint64_t generation, MouseButton button,
                                           std::optional<QPoint> rootPosition) {
    if (!d->monitoring || generation != d->generation)
        return;
    const xcb::ScreenLayout* layout = d->currentLayout();
    if (rootPosition && layout) {
        // The query in flight may have been answered before the move that
        // led to this press: its answer would put the pointer back for a
        // sample. The press's place is newer; the next sample asks afresh.
        if (d->pointerQuery) {
            xcb_discard_reply(d->query->get(), d->pointerQuery->sequence);
            d->pointerQuery.reset();
        }
        d->lastPointer = *rootPosition;
    }
    emit mouseDown(button, rootPosition && layout ? std::optional(locationOf(*rootPosition, *layout)) : std::nullopt);
}

void XcbInputEventSource::deliverKeyDown(std::uint64_t generation, const KeyDownEvent& event) {
    if (d->monitoring && d->keyboard && generation == d->generation)
        emit keyDown(event);
}

std::optional<QPointF> XcbInputEventSource::pointerLocation() {
    const xcb::ScreenLayout* layout = d->currentLayout();
    if (!layout)
        return std::nullopt;
    xcb_connection_t* c = d->query->get();
    // The answer to the previous query when it has come (the first one is
    // waited for); then the next query is sent for the next sample. So the
    // location is at most one sample old and never waits on a grabbed server.
    if (d->pointerQuery) {
        void* raw = nullptr;
        xcb_generic_error_t* error = nullptr;
        const bool answered = xcb_poll_for_reply(c, d->pointerQuery->sequence, &raw, &error) != 0;
        Reply<xcb_query_pointer_reply_t> reply(static_cast<xcb_query_pointer_reply_t*>(raw));
        Reply<xcb_generic_error_t> failed(error);
        if (answered) {
            d->pointerQuery.reset();
            if (reply)
                d->lastPointer = QPoint(reply->root_x, reply->root_y);
        }
    }
    if (!d->pointerQuery) {
        d->pointerQuery = xcb_query_pointer(c, d->query->root());
        xcb_flush(c);
        if (!d->lastPointer) {
            Reply<xcb_query_pointer_reply_t> first(xcb_query_pointer_reply(c, *d->pointerQuery, nullptr));
            d->pointerQuery.reset();
            if (first)
                d->lastPointer = QPoint(first->root_x, first->root_y);
        }
    }
    if (!d->lastPointer)
        return std::nullopt;
    return locationOf(*d->lastPointer, *layout);
}

double XcbInputEventSource::primaryScreenHeight() {
    const xcb::ScreenLayout* layout = d->currentLayout();
    return layout ? primaryHeightOf(*layout) : 0;
}

bool XcbInputEventSource::keyboardCaptureAllowed() {
    if (!d->keyboardAllowed) {
        if (!d->query)
            return false;
        xcb_connection_t* c = d->query->get();
        d->keyboardAllowed = announceXInput2(c) &&
                             xkb_x11_setup_xkb_extension(c, XKB_X11_MIN_MAJOR_XKB_VERSION,
                                                         XKB_X11_MIN_MINOR_XKB_VERSION,
                                                         XKB_X11_SETUP_XKB_EXTENSION_NO_FLAGS, nullptr,
                                                         nullptr, nullptr, nullptr) != 0;
    }
    return *d->keyboardAllowed;
}

}  // namespace rendivo

#include "moc_XcbInputEventSource.cpp"

#include "moc_InputEventSource.cpp"
