/*
 * Answers a window's bounds in points over an X connection of its own. The constructor opens the
 * connection, and a failure there only logs and leaves it empty. windowBounds sends the geometry
 * and coordinate-translation requests together before waiting on either reply, then maps the
 * root-pixel rectangle through the screen layout. No connection, a failed one, XCB_WINDOW_NONE or
 * an error reply gives no bounds.
 */
#include "platform/XcbWindowGeometrySource.h"

#include "model/LogCategories.h"
#include "platform/XcbConnection.h"
#include "platform/XcbScreenLayout.h"

namespace rendivo {

struct XcbWindowGeometrySource::Impl {
    std::unique_ptr<xcb::Connection> connection;
};

XcbWindowGeometrySource::XcbWindowGeometrySource(QString displayName) : d(std::make_unique<Impl>()) {
    try {
        d->connection = std::make_unique<xcb::Connection>(displayName);
    } catch (const Error& error) {
        qCWarning(log::events, "Cannot open the X display to follow a window: %s",
                  qUtf8Printable(error.errorDescription()));
    }
}

XcbWindowGeometrySource::~XcbWindowGeometrySource() = default;

std::optional<QRectF> XcbWindowGeometrySource::windowBounds(std::uint32_t windowID) {
    if (!d->connection || d->connection->hasFailed() || windowID == XCB_WINDOW_NONE)
        return std::nullopt;
    xcb_connection_t* c = d->connection->get();
    const auto geometryCookie = xcb_get_geometry(c, windowID);
    // Translating the window's own (0, 0) to the root gives its inside top-left in root pixels,
    // which get_geometry alone does not give.
    const auto originCookie = xcb_translate_coordinates(c, windowID, d->connection->root(), 0, 0);
    // Both replies are always collected; an error (a destroyed window) is freed with them.
    xcb_generic_error_t* rawError = nullptr;
    xcb::Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(c, geometryCookie, &rawError));
    xcb::Reply<xcb_generic_error_t> geometryError(rawError);
    // Reset so that the two error wrappers never own the same pointer.
    rawError = nullptr;
    xcb::Reply<xcb_translate_coordinates_reply_t> origin(xcb_translate_coordinates_reply(c, originCookie, &rawError));
    xcb::Reply<xcb_generic_error_t> originError(rawError);
    if (!geometry || !origin)
        return std::nullopt;
    // Points with the origin at the primary screen's top left, as window
    // frames are listed everywhere else.
    const xcb::ScreenLayout layout = xcb::readScreenLayout(*d->connection);
    return layout.toPoints(QRect(origin->dst_x, origin->dst_y, geometry->width, geometry->height));
}

}  // namespace rendivo
