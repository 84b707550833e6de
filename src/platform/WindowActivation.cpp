#include "platform/WindowActivation.h"

#include "platform/XcbConnection.h"

#include <QGuiApplication>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstring>
#include <memory>

namespace rendivo {

// Named: a unity build puts other files' helpers of the same names beside these.
namespace activation {

using xcb::Reply;

xcb_connection_t* toolkitConnection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

xcb_atom_t intern(xcb_connection_t* connection, const char* name) {
    Reply<xcb_intern_atom_reply_t> reply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr));
    return reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
}

// The first window a window property names; XCB_WINDOW_NONE when none.
xcb_window_t windowProperty(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property) {
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, XCB_ATOM_WINDOW, 0, 1), nullptr));
    if (!reply || reply->type != XCB_ATOM_WINDOW || reply->format != 32 ||
        xcb_get_property_value_length(reply.get()) != 4)
        return XCB_WINDOW_NONE;
    return *static_cast<const xcb_window_t*>(xcb_get_property_value(reply.get()));
}

// A window manager runs (its check window names itself, as EWMH asks) and
// says it handles _NET_ACTIVE_WINDOW.
bool managerActivates(xcb_connection_t* connection, xcb_window_t root, xcb_atom_t activeWindow) {
    const xcb_atom_t check = intern(connection, "_NET_SUPPORTING_WM_CHECK");
    const xcb_atom_t supported = intern(connection, "_NET_SUPPORTED");
    if (check == XCB_ATOM_NONE || supported == XCB_ATOM_NONE || activeWindow == XCB_ATOM_NONE)
        return false;
    const xcb_window_t manager = windowProperty(connection, root, check);
    if (manager == XCB_WINDOW_NONE || windowProperty(connection, manager, check) != manager)
        return false;
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, root, supported, XCB_ATOM_ATOM, 0, 4096), nullptr));
    if (!reply || reply->type != XCB_ATOM_ATOM || reply->format != 32)
        return false;
    const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
    const int count = xcb_get_property_value_length(reply.get()) / 4;
    for (int i = 0; i < count; ++i)
        if (atoms[i] == activeWindow)
            return true;
    return false;
}

}  // namespace activation

void WindowActivation::activate(QWindow& window) {
    xcb_connection_t* connection = activation::toolkitConnection();
    if (!connection || !window.handle())
        return;
    const auto id = static_cast<xcb_window_t>(window.winId());
    xcb::Reply<xcb_get_geometry_reply_t> geometry(
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, id), nullptr));
    if (!geometry)
        return;
    const xcb_window_t root = geometry->root;
    const xcb_atom_t activeWindow = activation::intern(connection, "_NET_ACTIVE_WINDOW");
    if (activation::managerActivates(connection, root, activeWindow)) {
        constexpr std::uint32_t kFromPerson = 2;
        xcb_client_message_event_t event{};
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 32;
        event.window = id;
        event.type = activeWindow;
        // The time of the person's request is not known here: the current
        // one, and no window of ours said to have the focus now.
        event.data.data32[0] = kFromPerson;
        event.data.data32[1] = XCB_CURRENT_TIME;
        event.data.data32[2] = XCB_WINDOW_NONE;
        xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                       reinterpret_cast<const char*>(&event));
        xcb_flush(connection);
        return;
    }
    // Only a viewable window can take the focus; asking for another would
    // end in an error. The map the toolkit sent for a window just shown was
    // handled before this question, without a window manager to hold it.
    xcb::Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, id), nullptr));
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
        return;
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_PARENT, id, XCB_CURRENT_TIME);
    xcb_flush(connection);
}

}  // namespace rendivo
