#include "platform/XcbDesktopBackground.h"

#include "model/LogCategories.h"

#include <xcb/composite.h>
#include <xcb/shape.h>

#include <unistd.h>

#include <vector>

namespace rendivo::xcb {

DesktopBackground::DesktopBackground(Connection& c, const RenderFormats& formats, const QRect& region,
                                     bool hasShape)
    : m_connection(c), m_formats(formats), m_region(region), m_hasShape(hasShape) {
    m_wallpaperAtoms[0] = c.atom("_XROOTPMAP_ID");
    m_wallpaperAtoms[1] = c.atom("ESETROOT_PMAP_ID");
}

xcb_render_picture_t DesktopBackground::wallpaper() {
    xcb_connection_t* x = m_connection.get();
    xcb_pixmap_t pixmap = 0;
    for (const xcb_atom_t name : m_wallpaperAtoms) {
        if (name == XCB_ATOM_NONE)
            continue;
        Reply<xcb_get_property_reply_t> reply(xcb_get_property_reply(
            x, xcb_get_property(x, 0, m_connection.root(), name, XCB_ATOM_PIXMAP, 0, 1), nullptr));
        if (reply && reply->format == 32 && xcb_get_property_value_length(reply.get()) >= 4) {
            pixmap = *static_cast<const xcb_pixmap_t*>(xcb_get_property_value(reply.get()));
            if (pixmap)
                break;
        }
    }
    if (pixmap == m_wallpaperPixmap)
        return m_wallpaperPicture;
    if (m_wallpaperPicture)
        xcb_render_free_picture(x, m_wallpaperPicture);
    m_wallpaperPixmap = pixmap;
    m_wallpaperPicture = 0;
    if (!pixmap)
        return 0;
    // The property may name a pixmap that is gone, or one of a depth other
    // than the screen's.
    Reply<xcb_get_geometry_reply_t> geometry(xcb_get_geometry_reply(x, xcb_get_geometry(x, pixmap), nullptr));
    if (!geometry)
        return 0;
    const xcb_render_pictformat_t format = geometry->depth == m_connection.screen()->root_depth
                                               ? m_formats.formatFor(m_connection.screen()->root_visual)
                                               : geometry->depth == 32 ? m_formats.argb() : 0;
    if (!format)
        return 0;
    m_wallpaperPicture = xcb_generate_id(x);
    const uint32_t repeat = XCB_RENDER_REPEAT_NORMAL;
    if (Reply<xcb_generic_error_t> error(xcb_request_check(
            x, xcb_render_create_picture_checked(x, m_wallpaperPicture, pixmap, format, XCB_RENDER_CP_REPEAT, &repeat)));
        error) {
        m_wallpaperPicture = 0;
    }
    return m_wallpaperPicture;
}

xcb_render_picture_t DesktopBackground::rootBackground() {
    xcb_connection_t* x = m_connection.get();
    if (!m_backdropWindow && !m_backdropFailed) {
        // Without an input shape the backdrop would take the clicks meant
        // for the desktop; without a format it cannot be read.
        const xcb_render_pictformat_t format = m_formats.formatFor(m_connection.screen()->root_visual);
        m_backdropFailed = true;
        if (!m_hasShape || !format)
            return 0;
        const xcb_window_t window = xcb_generate_id(x);
        const uint32_t values[] = {XCB_BACK_PIXMAP_PARENT_RELATIVE, 1};
        xcb_create_window(x, XCB_COPY_FROM_PARENT, window, m_connection.root(), int16_t(m_region.x()),
                          int16_t(m_region.y()), uint16_t(m_region.width()), uint16_t(m_region.height()), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, m_connection.screen()->root_visual,
                          XCB_CW_BACK_PIXMAP | XCB_CW_OVERRIDE_REDIRECT, values);
        // A compositing manager that redirects every window itself refuses
        // this; the window must then never be mapped, or it would show.
        if (Reply<xcb_generic_error_t> refused(xcb_request_check(
                x, xcb_composite_redirect_window_checked(x, window, XCB_COMPOSITE_REDIRECT_MANUAL)));
            refused) {
            qCWarning(rendivo::log::capture, "The desktop's background cannot be read: redirection refused");
            xcb_destroy_window(x, window);
            return 0;
        }
        // Ours, and no window a person could pick as a source.
        const uint32_t pid = uint32_t(::getpid());
        xcb_change_property(x, XCB_PROP_MODE_REPLACE, window, m_connection.atom("_NET_WM_PID"), XCB_ATOM_CARDINAL,
                            32, 1, &pid);
        const xcb_atom_t desktop = m_connection.atom("_NET_WM_WINDOW_TYPE_DESKTOP");
        xcb_change_property(x, XCB_PROP_MODE_REPLACE, window, m_connection.atom("_NET_WM_WINDOW_TYPE"), XCB_ATOM_ATOM,
                            32, 1, &desktop);
        xcb_shape_rectangles(x, XCB_SHAPE_SO_SET, XCB_SHAPE_SK_INPUT, XCB_CLIP_ORDERING_UNSORTED, window, 0, 0, 0,
                             nullptr);
        const uint32_t bottom = XCB_STACK_MODE_BELOW;
        xcb_configure_window(x, window, XCB_CONFIG_WINDOW_STACK_MODE, &bottom);
        xcb_map_window(x, window);
        const xcb_pixmap_t pixmap = xcb_generate_id(x);
        xcb_composite_name_window_pixmap(x, window, pixmap);
        const xcb_render_picture_t picture = xcb_generate_id(x);
        if (Reply<xcb_generic_error_t> error(
                xcb_request_check(x, xcb_render_create_picture_checked(x, picture, pixmap, format, 0, nullptr)));
            error) {
            qCWarning(rendivo::log::capture, "The desktop's background cannot be read: error %d", int(error->error_code));
            xcb_destroy_window(x, window);
            return 0;
        }
        m_backdropWindow = window;
        m_backdropPixmap = pixmap;
        m_backdropPicture = picture;
        m_backdropFailed = false;
    }
    if (!m_backdropPicture)
        return 0;
    // Painted again each time, so that a background set during the take
    // shows. The server has been seen to leave the window's pixmap as it
    // was for a picture read right after the clear; the round trip lets the
    // clear land first.
    xcb_clear_area(x, 0, m_backdropWindow, 0, 0, 0, 0);
    free(xcb_get_input_focus_reply(x, xcb_get_input_focus(x), nullptr));
    return m_backdropPicture;
}

void DesktopBackground::paint(const QRegion& area, xcb_render_picture_t target) {
    xcb_connection_t* x = m_connection.get();
    if (const xcb_render_picture_t picture = wallpaper()) {
        // The wallpaper tiles the root from its origin, as the server paints it.
        for (const QRect& r : area)
            xcb_render_composite(x, XCB_RENDER_PICT_OP_SRC, picture, XCB_NONE, target, int16_t(r.x()),
                                 int16_t(r.y()), 0, 0, int16_t(r.x() - m_region.x()), int16_t(r.y() - m_region.y()),
                                 uint16_t(r.width()), uint16_t(r.height()));
        return;
    }
    if (const xcb_render_picture_t picture = rootBackground()) {
        // The backdrop covers the display from its origin.
        for (const QRect& r : area)
            xcb_render_composite(x, XCB_RENDER_PICT_OP_SRC, picture, XCB_NONE, target,
                                 int16_t(r.x() - m_region.x()), int16_t(r.y() - m_region.y()), 0, 0,
                                 int16_t(r.x() - m_region.x()), int16_t(r.y() - m_region.y()), uint16_t(r.width()),
                                 uint16_t(r.height()));
        return;
    }
    std::vector<xcb_rectangle_t> rects;
    for (const QRect& r : area)
        rects.push_back(
            {int16_t(r.x() - m_region.x()), int16_t(r.y() - m_region.y()), uint16_t(r.width()), uint16_t(r.height())});
    const xcb_render_color_t black{0, 0, 0, 0xffff};
    xcb_render_fill_rectangles(x, XCB_RENDER_PICT_OP_SRC, target, black, uint32_t(rects.size()), rects.data());
}

}  // namespace rendivo::xcb
