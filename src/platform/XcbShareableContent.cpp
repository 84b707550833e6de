/*
 * Reports what an X11 display can share, with each call on its own connection local to that call.
 * current() reads the screen layout for the displays. It then takes the top-level windows from
 * _NET_CLIENT_LIST, or from the root's children when that list is missing. Every per-window
 * request is sent before any reply is awaited. Windows that are gone, input-only, of desktop type,
 * unmapped or marked hidden are left out. Each remaining window gets a title, an owning
 * application from _NET_WM_PID and WM_CLASS, a layer, and a frame in points. screens() and
 * windowIcons() turn display errors into empty answers, while current() lets them propagate.
 */
#include "platform/XcbShareableContent.h"

#include "platform/NetWmIcon.h"
#include "platform/XcbConnection.h"
#include "platform/XcbScreenLayout.h"

#include <QByteArrayList>

#include <xcb/xcb.h>

#include <algorithm>
#include <set>

namespace rendivo {

namespace {

// The cookies of every request sent for one window, kept so that the requests of all windows are
// sent before the first reply is awaited.
struct WindowQueries {
    xcb_window_t window;
    xcb_get_window_attributes_cookie_t attributes;
    xcb_get_geometry_cookie_t geometry;
    xcb_translate_coordinates_cookie_t position;
    xcb_get_property_cookie_t netName, name, wmClass, pid, type, state, transientFor;
};

template <typename T>
using Reply = xcb::Reply<T>;

// Falls back to the root's children only when _NET_CLIENT_LIST is absent or not of type WINDOW; a
// present but empty list is returned empty.
std::vector<xcb_window_t> clientWindows(xcb::Connection& c) {
    auto cookie = xcb_get_property(c.get(), 0, c.root(), c.atom("_NET_CLIENT_LIST"), XCB_ATOM_WINDOW, 0, 65536);
    Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c.get(), cookie, nullptr));
    if (reply && reply->type == XCB_ATOM_WINDOW) {
        std::vector<uint32_t> ids = xcb::property32(reply.get());
        return {ids.begin(), ids.end()};
    }
    // No window manager: the top-level windows are the root's children,
    // bottom to top.
    Reply<xcb_query_tree_reply_t> tree(xcb_query_tree_reply(c.get(), xcb_query_tree(c.get(), c.root()), nullptr));
    if (!tree)
        throw xcb::x11Error(0, QStringLiteral("Cannot read the window tree of the X11 display."));
    const xcb_window_t* children = xcb_query_tree_children(tree.get());
    return {children, children + xcb_query_tree_children_length(tree.get())};
}

}  // namespace

XcbShareableContent::XcbShareableContent(QString displayName) : m_displayName(std::move(displayName)) {}

// Any Error while opening the display or reading the layout gives an empty list rather than an
// exception.
std::vector<ShareableScreen> XcbShareableContent::screens() {
    try {
        xcb::Connection c(m_displayName);
        return xcb::readScreenLayout(c).screens();
    } catch (const Error&) {
        return {};
    }
}

ShareableContentSnapshot XcbShareableContent::current() {
    xcb::Connection c(m_displayName);
    c.prefetchAtoms({"_NET_CLIENT_LIST", "_NET_WM_NAME", "UTF8_STRING", "_NET_WM_PID", "_NET_WM_WINDOW_TYPE",
                     "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_WINDOW_TYPE_DESKTOP", "_NET_WM_STATE",
                     "_NET_WM_STATE_HIDDEN", "RESOURCE_MANAGER"});
    const xcb::ScreenLayout layout = xcb::readScreenLayout(c);

    ShareableContentSnapshot snapshot;
    for (const xcb::Output& output : layout.outputs)
        snapshot.displays.push_back({output.id, layout.toPoints(output.pixels)});

    // Requests for all windows go out in the first loop and their replies are read in the same
    // order in the second, so the round trips overlap instead of adding up per window.
    const std::vector<xcb_window_t> windows = clientWindows(c);
    std::vector<WindowQueries> queries;
    queries.reserve(windows.size());
    xcb_connection_t* x = c.get();
    const xcb_atom_t utf8 = c.atom("UTF8_STRING");
    for (xcb_window_t w : windows) {
        // Limits are in 32-bit units: up to 1024 for the name and class texts, one pid, 32 window
        // types, 64 states and one transient-for window.
        queries.push_back({w, xcb_get_window_attributes(x, w), xcb_get_geometry(x, w),
                           xcb_translate_coordinates(x, w, c.root(), 0, 0),
                           xcb_get_property(x, 0, w, c.atom("_NET_WM_NAME"), utf8, 0, 1024),
                           xcb_get_property(x, 0, w, XCB_ATOM_WM_NAME, XCB_ATOM_ANY, 0, 1024),
                           xcb_get_property(x, 0, w, XCB_ATOM_WM_CLASS, XCB_ATOM_STRING, 0, 1024),
                           xcb_get_property(x, 0, w, c.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL, 0, 1),
                           xcb_get_property(x, 0, w, c.atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM, 0, 32),
                           xcb_get_property(x, 0, w, c.atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 64),
                           xcb_get_property(x, 0, w, XCB_ATOM_WM_TRANSIENT_FOR, XCB_ATOM_WINDOW, 0, 1)});
    }

    // Process ids already added to snapshot.applications, so that several windows of one process
    // give a single application entry.
    std::set<qint64> seenApplications;
    for (const WindowQueries& q : queries) {
        // Every reply is collected, even for windows that are skipped, so
        // that no reply stays queued on the connection.
        Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(x, q.attributes, nullptr));
        Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(x, q.geometry, nullptr));
        Reply<xcb_translate_coordinates_reply_t> position(xcb_translate_coordinates_reply(x, q.position, nullptr));
        Reply<xcb_get_property_reply_t> netName(xcb_get_property_reply(x, q.netName, nullptr));
        Reply<xcb_get_property_reply_t> name(xcb_get_property_reply(x, q.name, nullptr));
        Reply<xcb_get_property_reply_t> wmClass(xcb_get_property_reply(x, q.wmClass, nullptr));
        Reply<xcb_get_property_reply_t> pid(xcb_get_property_reply(x, q.pid, nullptr));
        Reply<xcb_get_property_reply_t> type(xcb_get_property_reply(x, q.type, nullptr));
        Reply<xcb_get_property_reply_t> state(xcb_get_property_reply(x, q.state, nullptr));
        Reply<xcb_get_property_reply_t> transientFor(xcb_get_property_reply(x, q.transientFor, nullptr));
        if (!attributes || !geometry || !position)
            continue;  // destroyed while we asked
        if (attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY)
            continue;

        // A window counts as a desktop window if any of its listed types is DESKTOP, whereas
        // normalType below looks only at the first type.
        const std::vector<uint32_t> types = xcb::property32(type.get());
        if (std::find(types.begin(), types.end(), c.atom("_NET_WM_WINDOW_TYPE_DESKTOP")) != types.end())
            continue;  // desktop windows are left out
        const std::vector<uint32_t> states = xcb::property32(state.get());
        const bool hidden = std::find(states.begin(), states.end(), c.atom("_NET_WM_STATE_HIDDEN")) != states.end();
        // A window that is mapped and viewable but carries _NET_WM_STATE_HIDDEN is still treated
        // as off screen.
        const bool viewable = attributes->map_state == XCB_MAP_STATE_VIEWABLE && !hidden;
        if (!viewable)
            continue;  // on-screen windows only

        ShareableWindow window;
        window.windowID = q.window;
        window.isOnScreen = true;
        // _NET_WM_NAME, asked for as UTF8_STRING, comes first; when it is missing or empty,
        // WM_NAME of any type is used.
        window.title = xcb::propertyText(netName.get());
        if (window.title.isEmpty())
            window.title = xcb::propertyText(name.get());

        // The application is the class part of WM_CLASS ("instance\0class\0").
        QString className;
        QString instanceName;
        // Only 8-bit data is split. For example, "xterm\0XTerm\0" gives instance "xterm" and class
        // "XTerm", while a lone "foo" gives "foo" for both.
        if (wmClass && wmClass->format == 8) {
            const char* data = static_cast<const char*>(xcb_get_property_value(wmClass.get()));
            const QList<QByteArray> parts =
                QByteArray(data, xcb_get_property_value_length(wmClass.get())).split('\0');
            if (!parts.isEmpty())
                instanceName = QString::fromLatin1(parts[0]);
            if (parts.size() > 1 && !parts[1].isEmpty())
                className = QString::fromLatin1(parts[1]);
            else
                className = instanceName;
        }
        const std::vector<uint32_t> pids = xcb::property32(pid.get());
        // Process id 0 stands for an unknown pid. Only owners with a pid enter
        // snapshot.applications, once per pid; an owner known only by its class appears on the
        // window alone.
        if (!pids.empty() || !className.isEmpty()) {
            ShareableApplication application{pids.empty() ? 0 : qint64(pids.front()), className, instanceName};
            window.owningApplication = application;
            if (!pids.empty() && seenApplications.insert(application.processID).second)
                snapshot.applications.push_back(application);
        }

        // Without _NET_WM_WINDOW_TYPE, a window is normal unless it is transient for another; with
        // it, only the first listed type decides.
        const bool normalType =
            types.empty() ? xcb::property32(transientFor.get()).empty()
                          : types.front() == c.atom("_NET_WM_WINDOW_TYPE_NORMAL");
        window.windowLayer = (normalType && !attributes->override_redirect) ? 0 : 1;

        // The geometry's x and y are relative to the parent, such as a window manager frame, so
        // the origin is translated to root coordinates; the size excludes the border.
        const QRect pixels(position->dst_x, position->dst_y, geometry->width, geometry->height);
        window.frame = layout.toPoints(pixels);
        snapshot.windows.push_back(std::move(window));
    }
    return snapshot;
}

std::map<uint32_t, QImage> XcbShareableContent::windowIcons(const std::vector<uint32_t>& windowIDs, int side) {
    std::map<uint32_t, QImage> icons;
    try {
        xcb::Connection c(m_displayName);
        const xcb_atom_t property = c.atom("_NET_WM_ICON");
        if (property == XCB_ATOM_NONE)
            return icons;
        for (uint32_t id : windowIDs) {
            const auto cookie = xcb_get_property(c.get(), 0, id, property, XCB_ATOM_CARDINAL, 0, NetWmIcon::kMaxValues);
            Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(c.get(), cookie, nullptr));
            if (!reply || reply->type != XCB_ATOM_CARDINAL || reply->format != 32)
                continue;  // gone, no icon, or not a list of numbers
            const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
            const size_t count = std::min<size_t>(reply->value_len, NetWmIcon::kMaxValues);
            QImage icon = NetWmIcon::nearest(values, count, side);
            // Windows whose icon yields no image are left out, so callers find missing keys rather
            // than null images.
            if (!icon.isNull())
                icons.emplace(id, std::move(icon));
        }
    } catch (const Error&) {
        // No display: no icons.
    }
    return icons;
}

}  // namespace rendivo
