/*
 * Shapes overlay windows, reads the input focus and moves it, all through the X connection the GUI
 * toolkit already holds rather than a connection of its own. Each call looks up that connection
 * first and does nothing, or returns 0, when there is none (offscreen or Wayland) or when the
 * window id is 0. The shape calls also need the X Shape extension on the server. Requests that
 * change server state are flushed at once, so they take effect without waiting for the toolkit's
 * next flush. The compositor check asks the panel-hint code which surface it chose.
 */
#include "platform/XcbOverlayWindowSupport.h"

#include "platform/FloatingPanelHints.h"

#include <QGuiApplication>

#include <xcb/shape.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>
#include <vector>

namespace rendivo {

namespace {

// Null when no application object exists yet or the platform is not X11; every caller here treats
// null as "do nothing".
xcb_connection_t* toolkitConnection() {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 ? x11->connection() : nullptr;
}

// A null extension reply counts as absent, the same as a server that lacks Shape.
bool hasShapeExtension(xcb_connection_t* connection) {
    const xcb_query_extension_reply_t* shape = xcb_get_extension_data(connection, &xcb_shape_id);
    return shape && shape->present;
}

// X rectangles carry signed 16-bit positions, so values are clamped rather than truncated: x =
// 40000 becomes 32767 instead of wrapping to a negative position.
int16_t coordinate(int value) {
    return static_cast<int16_t>(
        std::clamp(value, int(std::numeric_limits<int16_t>::min()), int(std::numeric_limits<int16_t>::max())));
}

// Sizes are unsigned 16-bit: a negative width becomes 0 and 70000 becomes 65535.
uint16_t extent(int value) {
    return static_cast<uint16_t>(std::clamp(value, 0, int(std::numeric_limits<uint16_t>::max())));
}

}  // namespace

void XcbOverlayWindowSupport::setBoundingShape(quintptr windowId, const QRegion& region) {
    xcb_connection_t* connection = toolkitConnection();
    if (!connection || windowId == 0 || !hasShapeExtension(connection))
        return;
    // Each rectangle of the region is copied to the wire format, with its position and size
    // clamped into X's ranges.
    std::vector<xcb_rectangle_t> rectangles;
    rectangles.reserve(size_t(region.rectCount()));
    for (const QRect& r : region)
        rectangles.push_back({coordinate(r.x()), coordinate(r.y()), extent(r.width()), extent(r.height())});
    // No rectangles make an empty shape: nothing of the window shows.
    xcb_shape_rectangles(connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, XCB_CLIP_ORDERING_UNSORTED,
                         static_cast<xcb_window_t>(windowId), 0, 0, static_cast<uint32_t>(rectangles.size()),
                         rectangles.data());
    // The toolkit may not flush its connection soon, so the shape is sent now.
    xcb_flush(connection);
}

void XcbOverlayWindowSupport::clearBoundingShape(quintptr windowId) {
    xcb_connection_t* connection = toolkitConnection();
    if (!connection || windowId == 0 || !hasShapeExtension(connection))
        return;
    // Setting the bounding mask to None removes the shape, so the window shows as its full
    // rectangle again.
    xcb_shape_mask(connection, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_BOUNDING, static_cast<xcb_window_t>(windowId), 0, 0,
                   XCB_NONE);
    xcb_flush(connection);
}

// Returns 0 when there is no connection, when the reply fails, or when no single window holds the
// focus.
quintptr XcbOverlayWindowSupport::focusedWindow() {
    xcb_connection_t* connection = toolkitConnection();
    if (!connection)
        return 0;
    std::unique_ptr<xcb_get_input_focus_reply_t, decltype(&std::free)> focus(
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr), &std::free);
    // None and PointerRoot name no window.
    if (!focus || focus->focus == XCB_NONE || focus->focus == XCB_INPUT_FOCUS_POINTER_ROOT)
        return 0;
    return focus->focus;
}

void XcbOverlayWindowSupport::giveFocusTo(quintptr windowId) {
    xcb_connection_t* connection = toolkitConnection();
    if (!connection || windowId == 0)
        return;
    const auto window = static_cast<xcb_window_t>(windowId);
    // Only a window that is there and viewable can take it; asking for
    // another would end in an error.
    std::unique_ptr<xcb_get_window_attributes_reply_t, decltype(&std::free)> attributes(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr),
        &std::free);
    if (!attributes || attributes->map_state != XCB_MAP_STATE_VIEWABLE)
        return;
    // PointerRoot is the revert-to mode: if this window later goes away, focus falls back to the
    // pointer root instead of to nothing.
    xcb_set_input_focus(connection, XCB_INPUT_FOCUS_POINTER_ROOT, window, XCB_CURRENT_TIME);
    xcb_flush(connection);
}

// A translucent panel surface is taken to mean that a compositing manager draws the windows.
bool XcbOverlayWindowSupport::compositingManagerRunning() {
    return FloatingPanelHints::surface() == PanelSurface::translucent;
}

}  // namespace rendivo
