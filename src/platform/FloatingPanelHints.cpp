/*
 * Reaches the X server through the xcb connection that Qt's X11 native interface exposes, so
 * outside an X11 session the X11 functions return false or translucent without touching the
 * window. apply merges four _NET_WM_STATE atoms into the window's current list and sets
 * _NET_WM_DESKTOP, then repeats the request as client messages to the root window for a mapped
 * window; setKeptAbove does the same for _NET_WM_STATE_ABOVE alone. surface asks whether a
 * compositing manager owns its selection. setLevel and raise need no X11: a Qt dynamic property
 * carries the level that raise orders windows by.
 */
#include "platform/FloatingPanelHints.h"

#include <QGuiApplication>
#include <QVariant>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace rendivo {

namespace {

// xcb replies are allocated with malloc and the caller must free them, so each reply is held in a
// unique_ptr with this deleter.
struct FreeDeleter {
    void operator()(void* p) const { std::free(p); }
};

constexpr std::uint32_t kAllDesktops = 0xFFFFFFFF;
// Action codes carried in data[0] of a _NET_WM_STATE client message.
constexpr std::uint32_t kStateRemove = 0;
constexpr std::uint32_t kStateAdd = 1;
constexpr const char* kLevelProperty = "rendivoPanelLevel";

int levelOf(const QWindow& window) {
    bool known = false;
    // `known` tells a stored number from a missing property; a window never given a level counts
    // as 0, below both PanelLevel values.
    const int level = window.property(kLevelProperty).toInt(&known);
    return known ? level : 0;
}

xcb_connection_t* x11Connection() {
    // qGuiApp is null before the application object exists, and the native interface is null on
    // non-X11 platforms; either case gives a null connection.
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t intern(xcb_connection_t* connection, const char* name) {
    // Waits for the reply; only_if_exists 0 lets the server create the atom, so XCB_ATOM_NONE here
    // means the request failed.
    const xcb_intern_atom_cookie_t cookie =
        xcb_intern_atom(connection, 0, static_cast<std::uint16_t>(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, FreeDeleter> reply(xcb_intern_atom_reply(connection, cookie, nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

xcb_window_t rootOf(xcb_connection_t* connection, xcb_window_t window) {
    std::unique_ptr<xcb_get_geometry_reply_t, FreeDeleter> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    return geometry ? geometry->root : xcb_window_t(XCB_WINDOW_NONE);
}

// A failed reply counts as unmapped, so callers write the property instead of messaging the root.
bool isMapped(xcb_connection_t* connection, xcb_window_t window) {
    std::unique_ptr<xcb_get_window_attributes_reply_t, FreeDeleter> attributes(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr));
    return attributes && attributes->map_state != XCB_MAP_STATE_UNMAPPED;
}

// The atoms of the window's _NET_WM_STATE property now.
std::vector<xcb_atom_t> currentStates(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property) {
    // Reads up to 1024 32-bit items; a missing property, or one not of type ATOM in format 32,
    // yields an empty list.
    std::unique_ptr<xcb_get_property_reply_t, FreeDeleter> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, XCB_ATOM_ATOM, 0, 1024), nullptr));
    if (!reply || reply->format != 32 || reply->type != XCB_ATOM_ATOM)
        return {};
    const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    // The value length is in bytes; dividing by 4 gives the count of atoms.
    return std::vector<xcb_atom_t>(values, values + xcb_get_property_value_length(reply.get()) / 4);
}

void sendToRoot(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window, xcb_atom_t type,
                std::array<std::uint32_t, 5> data) {
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = type;
    std::copy(data.begin(), data.end(), event.data.data32);
    // The substructure masks let the message reach the window manager listening on the root, not
    // the target window itself.
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
}

}  // namespace

bool FloatingPanelHints::apply(QWindow& window) {
    xcb_connection_t* connection = x11Connection();
    if (!connection)
        return false;
    const auto id = static_cast<xcb_window_t>(window.winId());

    const xcb_atom_t stateProperty = intern(connection, "_NET_WM_STATE");
    const xcb_atom_t desktopProperty = intern(connection, "_NET_WM_DESKTOP");
    // Order matters: the messages below send entries 0–1 and 2–3 as pairs.
    const std::array<xcb_atom_t, 4> wanted = {
        intern(connection, "_NET_WM_STATE_STICKY"), intern(connection, "_NET_WM_STATE_SKIP_TASKBAR"),
        intern(connection, "_NET_WM_STATE_SKIP_PAGER"), intern(connection, "_NET_WM_STATE_ABOVE")};
    // A single failed intern stops apply before anything is written, so the window never gets only
    // part of the hints.
    if (stateProperty == XCB_ATOM_NONE || desktopProperty == XCB_ATOM_NONE ||
        std::find(wanted.begin(), wanted.end(), XCB_ATOM_NONE) != wanted.end())
        return false;

    std::vector<xcb_atom_t> states = currentStates(connection, id, stateProperty);
    // Merged instead of replaced, so states already on the window survive; an atom already present
    // is not added twice.
    for (xcb_atom_t atom : wanted)
        if (std::find(states.begin(), states.end(), atom) == states.end())
            states.push_back(atom);
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, stateProperty, XCB_ATOM_ATOM, 32,
                        static_cast<std::uint32_t>(states.size()), states.data());
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, desktopProperty, XCB_ATOM_CARDINAL, 32, 1,
                        &kAllDesktops);

    if (isMapped(connection, id)) {
        if (const xcb_window_t root = rootOf(connection, id); root != XCB_WINDOW_NONE) {
            // Two states per message, source indication 1 (an application).
            sendToRoot(connection, root, id, stateProperty, {kStateAdd, wanted[0], wanted[1], 1, 0});
            sendToRoot(connection, root, id, stateProperty, {kStateAdd, wanted[2], wanted[3], 1, 0});
            // data[0] is the desktop and data[1] the source indication.
            sendToRoot(connection, root, id, desktopProperty, {kAllDesktops, 1, 0, 0, 0});
        }
    }
    // xcb buffers requests, and no reply is awaited here that would push them out, so they are
    // flushed now.
    xcb_flush(connection);
    return true;
}

PanelSurface FloatingPanelHints::surface() {
    xcb_connection_t* connection = x11Connection();
    if (!connection)
        return PanelSurface::translucent;
    // The screen the toolkit connected to: the one DISPLAY names (":0.1"), else 0.
    int screen = 0;
    // Example: ":0.1" has its colon at 1 and its dot at 2, giving screen 1; ":0" has no dot, and a
    // host name whose only dot comes before the colon has none after it, so both give 0.
    const QByteArray display = qgetenv("DISPLAY");
    const qsizetype colon = display.lastIndexOf(':');
    const qsizetype dot = display.lastIndexOf('.');
    if (colon >= 0 && dot > colon)
        screen = display.mid(dot + 1).toInt();
    const QByteArray selection = "_NET_WM_CM_S" + QByteArray::number(screen);
    const xcb_atom_t atom = intern(connection, selection.constData());
    // Interning creates a missing atom, so NONE means the request failed; the panels are then
    // masked.
    if (atom == XCB_ATOM_NONE)
        return PanelSurface::masked;
    std::unique_ptr<xcb_get_selection_owner_reply_t, FreeDeleter> owner(
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom), nullptr));
    return owner && owner->owner != XCB_WINDOW_NONE ? PanelSurface::translucent : PanelSurface::masked;
}

bool FloatingPanelHints::setKeptAbove(QWindow& window, bool above) {
    xcb_connection_t* connection = x11Connection();
    if (!connection)
        return false;
    const auto id = static_cast<xcb_window_t>(window.winId());
    const xcb_atom_t stateProperty = intern(connection, "_NET_WM_STATE");
    const xcb_atom_t aboveState = intern(connection, "_NET_WM_STATE_ABOVE");
    if (stateProperty == XCB_ATOM_NONE || aboveState == XCB_ATOM_NONE)
        return false;

    // A mapped window's state belongs to the window manager: it is asked.
    if (isMapped(connection, id)) {
        if (const xcb_window_t root = rootOf(connection, id); root != XCB_WINDOW_NONE)
            sendToRoot(connection, root, id, stateProperty, {above ? kStateAdd : kStateRemove, aboveState, 0, 1, 0});
    } else {
        std::vector<xcb_atom_t> states = currentStates(connection, id, stateProperty);
        // Every copy is removed first and one is appended when wanted, so the list ends with at
        // most one ABOVE atom and the other states keep their order.
        std::erase(states, aboveState);
        if (above)
            states.push_back(aboveState);
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, id, stateProperty, XCB_ATOM_ATOM, 32,
                            static_cast<std::uint32_t>(states.size()), states.data());
    }
    xcb_flush(connection);
    return true;
}

void FloatingPanelHints::setLevel(QWindow& window, PanelLevel level) {
    window.setProperty(kLevelProperty, static_cast<int>(level));
}

void FloatingPanelHints::raise(QWindow& window) {
    window.raise();
    const int level = levelOf(window);
    std::vector<QWindow*> above;
    // Only strictly higher levels are collected, so windows of the same level stay below `window`.
    for (QWindow* other : QGuiApplication::topLevelWindows())
        if (other != &window && other->isVisible() && levelOf(*other) > level)
            above.push_back(other);
    // Sorted ascending and stable, so equal levels keep topLevelWindows order; raising in this
    // order leaves the highest level on top. Example: raising the overlay (3) while the recording
    // bar (25) is shown raises the overlay first, then the bar over it.
    std::stable_sort(above.begin(), above.end(),
                     [](const QWindow* a, const QWindow* b) { return levelOf(*a) < levelOf(*b); });
    for (QWindow* other : above)
        other->raise();
}

}  // namespace rendivo
