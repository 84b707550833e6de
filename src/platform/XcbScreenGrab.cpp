/*
 * Fills one frame buffer at a time with either a whole output (display) or a single window, using
 * the X extensions the server offers. The constructor probes SHM, Render, Composite and XFixes,
 * loads the Render formats, and builds the pictures and pixmaps the chosen kind needs; it throws
 * x11Error when the capture cannot be set up. createBuffers sizes a pool at width × height × 4
 * bytes and, with SHM, reads once into each buffer. grabDisplay and grabWindow then each fill one
 * buffer, return an Error instead of throwing, and draw the pointer in last.
 */
#include "platform/XcbScreenGrab.h"

#include "model/LogCategories.h"
#include "platform/XcbCursor.h"
#include "platform/XcbScreenLayout.h"

#include <xcb/composite.h>
#include <xcb/shm.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace rendivo::xcb {

namespace {

// Render fixed point is 16.16: 1.5 becomes 98304, and 1/1.92 becomes 34133.
xcb_render_fixed_t toRenderFixed(double value) { return xcb_render_fixed_t(std::lround(value * 65536.0)); }

}  // namespace

ScreenGrab::ScreenGrab(Connection& c, const ScreenCaptureFilter& filter, int width, int height, bool showsCursor)
    : m_connection(c), m_filter(filter), m_width(width), m_height(height), m_showsCursor(showsCursor) {
    xcb_connection_t* x = c.get();
    auto present = [x](xcb_extension_t* extension) {
        const xcb_query_extension_reply_t* data = xcb_get_extension_data(x, extension);
        return data && data->present;
    };
    m_hasShm = present(&xcb_shm_id);
    m_hasRender = present(&xcb_render_id);
    m_hasComposite = present(&xcb_composite_id);
    m_hasXfixes = present(&xcb_xfixes_id);
    // Being listed is not enough: the version query must also be answered, or the feature is
    // treated as absent.
    if (m_hasShm) {
        Reply<xcb_shm_query_version_reply_t> v(xcb_shm_query_version_reply(x, xcb_shm_query_version(x), nullptr));
        m_hasShm = v != nullptr;
    }
    if (m_hasRender) {
        Reply<xcb_render_query_version_reply_t> v(
            xcb_render_query_version_reply(x, xcb_render_query_version(x, 0, 11), nullptr));
        m_hasRender = v != nullptr;
    }
    if (m_hasComposite) {
        Reply<xcb_composite_query_version_reply_t> v(
            xcb_composite_query_version_reply(x, xcb_composite_query_version(x, 0, 4), nullptr));
        // Only Composite 0.2 or later is used; servers below that are treated as lacking
        // Composite.
        m_hasComposite = v && (v->major_version > 0 || v->minor_version >= 2);
    }
    if (m_hasXfixes) {
        Reply<xcb_xfixes_query_version_reply_t> v(
            xcb_xfixes_query_version_reply(x, xcb_xfixes_query_version(x, 4, 0), nullptr));
        // XFixes is used only when its major version is 1 or more.
        m_hasXfixes = v && v->major_version >= 1;
    }
    // load throws when there is no ARGB format, so a server with Render but without ARGB fails
    // construction entirely.
    if (m_hasRender)
        m_formats.load(c);

    if (filter.kind == ScreenCaptureFilter::Kind::display) {
        const ScreenLayout layout = readScreenLayout(c);
        const Output* output = layout.find(filter.id);
        if (!output)
            throw x11Error(0, QStringLiteral("Display %1 is not connected.").arg(filter.id));
        // The output is clipped to the root: for example, an output at (1920,0) sized 1920×1080 on
        // a screen 3000 pixels wide gives (1920,0) sized 1080×1080.
        m_region = output->pixels.intersected(QRect(0, 0, c.screen()->width_in_pixels, c.screen()->height_in_pixels));
        if (m_region.isEmpty())
            throw x11Error(0, QStringLiteral("Display %1 lies outside the screen.").arg(filter.id));
        // Scaling is needed whenever the requested frame size differs from the clipped region,
        // including a mere off-by-one in one axis.
        const bool scaling = m_region.size() != QSize(width, height);
        if (scaling && !m_hasRender)
            throw x11Error(0, QStringLiteral("Scaling the screen needs the X Render extension."));
        if (m_hasRender) {
            const xcb_render_pictformat_t rootFormat = m_formats.formatFor(c.screen()->root_visual);
            if (!rootFormat)
                throw x11Error(0, QStringLiteral("The root window has no picture format."));
            m_rootPicture = xcb_generate_id(x);
            // IncludeInferiors makes the root picture show the windows on top of the root, not
            // just the root's own background.
            const uint32_t mode = XCB_SUBWINDOW_MODE_INCLUDE_INFERIORS;
            xcb_render_create_picture(x, m_rootPicture, c.root(), rootFormat, XCB_RENDER_CP_SUBWINDOW_MODE, &mode);
        }
        // Hiding excluded processes needs the composer. Without Composite and Render, capture
        // continues with a warning and those windows stay visible.
        if (!filter.excludedProcessIDs.empty()) {
            if (m_hasComposite && m_hasRender) {
                m_composer =
                    std::make_unique<WindowComposer>(c, m_formats, m_region, filter.excludedProcessIDs, m_rootPicture);
            } else {
                qCWarning(rendivo::log::capture,
                          "X server lacks Composite or Render: the program's own windows stay in the capture");
            }
        }
        // Only scaling creates the output pixmap. Unscaled capture reads the root directly, and
        // m_outputPicture stays 0, which grabDisplay uses as its scaling flag.
        if (scaling)
            m_outputPixmap = m_formats.makeArgbPixmap(c, width, height, m_outputPicture);
        return;
    }

    // The window path always scales and composites, so Render is required here even when Composite
    // is absent.
    if (!m_hasRender)
        throw x11Error(0, QStringLiteral("Window capture needs the X Render extension."));
    xcb_generic_error_t* error = nullptr;
    Reply<xcb_get_window_attributes_reply_t> attributes(
        xcb_get_window_attributes_reply(x, xcb_get_window_attributes(x, filter.id), &error));
    Reply<xcb_generic_error_t> errorHolder(error);
    // InputOnly windows have no pixels to read, so they are reported as missing, the same as a
    // window that does not exist.
    if (!attributes || attributes->_class == XCB_WINDOW_CLASS_INPUT_ONLY)
        throw x11Error(error ? error->error_code : 0, QStringLiteral("Window %1 does not exist.").arg(filter.id));
    if (attributes->map_state != XCB_MAP_STATE_VIEWABLE)
        throw x11Error(0, QStringLiteral("Window %1 is not shown.").arg(filter.id));
    const xcb_render_pictformat_t format = m_formats.formatFor(attributes->visual);
    if (!format)
        throw x11Error(0, QStringLiteral("Window %1 has no picture format.").arg(filter.id));
    // With automatic redirection the server keeps the window's contents offscreen, so the picture
    // can read it while it is covered, and the server still draws it on screen.
    if (m_hasComposite)
        xcb_composite_redirect_window(x, filter.id, XCB_COMPOSITE_REDIRECT_AUTOMATIC);
    // An unmap or destroy that lands while a frame is read shows in these events.
    const uint32_t events = XCB_EVENT_MASK_STRUCTURE_NOTIFY;
    xcb_change_window_attributes(x, filter.id, XCB_CW_EVENT_MASK, &events);
    m_windowPicture = xcb_generate_id(x);
    const uint32_t mode = XCB_SUBWINDOW_MODE_INCLUDE_INFERIORS;
    xcb_render_create_picture(x, m_windowPicture, filter.id, format, XCB_RENDER_CP_SUBWINDOW_MODE, &mode);
    // The window picture is sampled bilinearly whenever its transform scales it.
    static const char bilinear[] = "bilinear";
    xcb_render_set_picture_filter(x, m_windowPicture, uint16_t(sizeof bilinear - 1), bilinear, 0, nullptr);
    // The window is always composited into this frame-sized pixmap, which is then the one read.
    m_outputPixmap = m_formats.makeArgbPixmap(c, width, height, m_outputPicture);
}

std::shared_ptr<FrameBufferPool> ScreenGrab::createBuffers(int count) {
    std::shared_ptr<FrameBufferPool> pool =
        createFrameBuffers(m_connection, count, std::size_t(m_width) * std::size_t(m_height) * 4, m_hasShm);
    if (m_hasShm)
        warmUp(*pool, count);
    return pool;
}

// Reads once into each buffer's SHM segment before the first frame. The root serves as the source
// when the frame fits inside the screen; otherwise the frame-sized output pixmap is used, because
// a read past the root's edges would fail.
void ScreenGrab::warmUp(const FrameBufferPool& pool, int count) {
    xcb_connection_t* x = m_connection.get();
    const xcb_screen_t* screen = m_connection.screen();
    xcb_drawable_t drawable = m_connection.root();
    QRect rect(0, 0, m_width, m_height);
    if (m_width > screen->width_in_pixels || m_height > screen->height_in_pixels)
        drawable = m_outputPixmap;
    // Every read asked for at once; a refused one (its error arrives as an
    // event and is dropped) only leaves that buffer to warm on its first frame.
    std::vector<xcb_shm_get_image_cookie_t> cookies;
    for (int i = 0; i < count; ++i)
        cookies.push_back(xcb_shm_get_image(x, drawable, int16_t(rect.x()), int16_t(rect.y()), uint16_t(rect.width()),
                                            uint16_t(rect.height()), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP,
                                            pool.at(i).segment, 0));
    // All replies are awaited and then discarded; only the reads' side effect on the segments
    // matters.
    for (xcb_shm_get_image_cookie_t cookie : cookies)
        Reply<xcb_shm_get_image_reply_t> reply(xcb_shm_get_image_reply(x, cookie, nullptr));
}

// Render maps each destination pixel back to the source, so output (u,v) samples (sx·u + x, sy·v +
// y). For a 3840×2160 region at (1920,0) into 1920×1080, sx = 2, and output (10,10) samples
// (1940,20). The transform is reset to identity afterwards so later uses of this source picture
// are not scaled.
void ScreenGrab::scaleInto(xcb_render_picture_t source, const QRect& sourceRect) {
    xcb_connection_t* x = m_connection.get();
    const double sx = double(sourceRect.width()) / m_width;
    const double sy = double(sourceRect.height()) / m_height;
    const xcb_render_transform_t transform{toRenderFixed(sx), 0, toRenderFixed(sourceRect.x()),
                                           0, toRenderFixed(sy), toRenderFixed(sourceRect.y()),
                                           0, 0, toRenderFixed(1)};
    xcb_render_set_picture_transform(x, source, transform);
    static const char bilinear[] = "bilinear";
    xcb_render_set_picture_filter(x, source, uint16_t(sizeof bilinear - 1), bilinear, 0, nullptr);
    xcb_render_composite(x, XCB_RENDER_PICT_OP_SRC, source, XCB_NONE, m_outputPicture, 0, 0, 0, 0, 0, 0,
                         uint16_t(m_width), uint16_t(m_height));
    const xcb_render_transform_t identity{toRenderFixed(1), 0, 0, 0, toRenderFixed(1), 0, 0, 0, toRenderFixed(1)};
    xcb_render_set_picture_transform(x, source, identity);
}

std::optional<Error> ScreenGrab::grabDisplay(const FrameBufferPool::Buffer& buffer, PictureRead& read) {
    xcb_connection_t* x = m_connection.get();
    const QRect frame(0, 0, m_width, m_height);
    xcb_xfixes_get_cursor_image_cookie_t cursor{};
    // Reset each frame so that composed and answeredNs never carry over from the previous frame.
    read = PictureRead{};

    if (m_composer) {
        const std::vector<TopLevel> windows = m_composer->readTopLevels();
        // The composed picture is built only when some window must be hidden; otherwise the
        // cheaper root paths below are used.
        if (m_composer->hidesAny(windows)) {
            m_composer->compose(windows);
            read.composed = true;
        }
    }
    // Asked for before the picture, so that the server answers it first:
    // the pointer drawn in is never newer than the picture's answer.
    if (m_hasXfixes && m_showsCursor)
        cursor = xcb_xfixes_get_cursor_image(x);

    // m_outputPicture is non-zero only when the constructor found that scaling was needed.
    const bool scaling = m_outputPicture != 0;
    std::optional<HostTimeNs> answered;
    if (read.composed) {
        if (scaling) {
            // The composer's picture starts at (0,0) and covers the region, so the source
            // rectangle is the region's size at the origin.
            scaleInto(m_composer->picture(), QRect(0, 0, m_region.width(), m_region.height()));
            answered = readImage(m_connection, m_hasShm, m_outputPixmap, frame, buffer);
        } else {
            answered = readImage(m_connection, m_hasShm, m_composer->pixmap(), frame, buffer);
        }
    } else if (scaling) {
        scaleInto(m_rootPicture, m_region);
        answered = readImage(m_connection, m_hasShm, m_outputPixmap, frame, buffer);
    } else {
        // The fast path: the screen as the server shows it, one read.
        answered =
            readImage(m_connection, m_hasShm, m_connection.root(), QRect(m_region.topLeft(), frame.size()), buffer);
        if (answered)
            makeOpaque(buffer.data, std::size_t(m_width) * std::size_t(m_height));
    }
    const bool ok = answered.has_value();
    read.answeredNs = answered.value_or(0);
    // The pointer is drawn after the read, mapped from the region's screen coordinates into the
    // frame.
    if (m_hasXfixes && m_showsCursor)
        drawCursor(m_connection, cursor, m_region, frame, buffer.data, m_width, m_height);
    // A lost connection is reported apart from a single failed read, so callers can tell the two
    // cases apart.
    if (!ok && m_connection.hasFailed())
        return x11Error(0, QStringLiteral("The connection to the X11 display was lost."));
    if (!ok)
        return x11Error(0, QStringLiteral("The screen of display %1 could not be read.").arg(m_filter.id));
    return std::nullopt;
}

std::optional<Error> ScreenGrab::grabWindow(const FrameBufferPool::Buffer& buffer, PictureRead& read) {
    xcb_connection_t* x = m_connection.get();
    const xcb_window_t window = m_filter.id;
    // All three requests are sent before any reply is awaited, so the check costs one round trip.
    auto attributesCookie = xcb_get_window_attributes(x, window);
    auto geometryCookie = xcb_get_geometry(x, window);
    auto positionCookie = xcb_translate_coordinates(x, window, m_connection.root(), 0, 0);
    xcb_generic_error_t* error = nullptr;
    Reply<xcb_get_window_attributes_reply_t> attributes(xcb_get_window_attributes_reply(x, attributesCookie, &error));
    Reply<xcb_generic_error_t> errorHolder(error);
    Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(x, geometryCookie, nullptr));
    Reply<xcb_translate_coordinates_reply_t> position(xcb_translate_coordinates_reply(x, positionCookie, nullptr));
    if (!attributes || !geometry || !position) {
        if (m_connection.hasFailed())
            return x11Error(0, QStringLiteral("The connection to the X11 display was lost."));
        return x11Error(error ? error->error_code : 0, QStringLiteral("The captured window was closed."));
    }
    if (attributes->map_state != XCB_MAP_STATE_VIEWABLE)
        return x11Error(0, QStringLiteral("The captured window is no longer shown."));

    const int outWidth = m_width;
    const int outHeight = m_height;
    // Each side is at least 1, so the scale computed below never divides by zero.
    const QRect windowRect(position->dst_x, position->dst_y, std::max<int>(1, geometry->width),
                           std::max<int>(1, geometry->height));
    read = PictureRead{};
    // Asked for before the picture (see grabDisplay).
    xcb_xfixes_get_cursor_image_cookie_t cursor{};
    if (m_hasXfixes && m_showsCursor)
        cursor = xcb_xfixes_get_cursor_image(x);

    // Fit the window into the frame, keeping its shape; the rest is black.
    const double scale = std::min(double(outWidth) / windowRect.width(), double(outHeight) / windowRect.height());
    const int drawWidth = std::clamp(int(std::lround(windowRect.width() * scale)), 1, outWidth);
    const int drawHeight = std::clamp(int(std::lround(windowRect.height() * scale)), 1, outHeight);
    const QRect target((outWidth - drawWidth) / 2, (outHeight - drawHeight) / 2, drawWidth, drawHeight);
    const xcb_render_color_t black{0, 0, 0, 0xffff};
    const xcb_rectangle_t whole{0, 0, uint16_t(outWidth), uint16_t(outHeight)};
    // Filled black each frame, so the bars around the fitted window, and any area a resized window
    // no longer covers, come out black.
    xcb_render_fill_rectangles(x, XCB_RENDER_PICT_OP_SRC, m_outputPicture, black, 1, &whole);
    // The transform is sent only when the scale changes. It holds the inverse, because Render maps
    // destination to source: scale 1.92 gives 1/1.92 ≈ 0.5208.
    if (scale != m_windowScale) {
        const xcb_render_transform_t transform{
            toRenderFixed(1 / scale), 0, 0, 0, toRenderFixed(1 / scale), 0, 0, 0, toRenderFixed(1)};
        xcb_render_set_picture_transform(x, m_windowPicture, transform);
        m_windowScale = scale;
    }
    // Windows with alpha use OVER, so their translucent parts blend onto the black fill instead of
    // copying raw alpha into the frame.
    const bool alpha = m_formats.hasAlpha(m_formats.formatFor(attributes->visual));
    xcb_render_composite(x, alpha ? XCB_RENDER_PICT_OP_OVER : XCB_RENDER_PICT_OP_SRC, m_windowPicture, XCB_NONE,
                         m_outputPicture, 0, 0, 0, 0, int16_t(target.x()), int16_t(target.y()),
                         uint16_t(target.width()), uint16_t(target.height()));
    const std::optional<HostTimeNs> answered =
        readImage(m_connection, m_hasShm, m_outputPixmap, QRect(0, 0, outWidth, outHeight), buffer);
    const bool ok = answered.has_value();
    read.answeredNs = answered.value_or(0);
    if (m_hasXfixes && m_showsCursor)
        drawCursor(m_connection, cursor, windowRect, target, buffer.data, outWidth, outHeight);
    if (!ok) {
        if (m_connection.hasFailed())
            return x11Error(0, QStringLiteral("The connection to the X11 display was lost."));
        return x11Error(0, QStringLiteral("The captured window was closed."));
    }
    return std::nullopt;
}

}  // namespace rendivo::xcb
