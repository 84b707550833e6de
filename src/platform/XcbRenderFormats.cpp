/*
 * Reads the server's Render picture formats in one QueryPictFormats round trip and indexes them
 * three ways: whether each format has alpha, which format each visual uses, and which format is
 * the 32-bit ARGB one used for offscreen pixmaps. load must run before any lookup or
 * makeArgbPixmap, because m_argb stays 0 until it does.
 */
#include "platform/XcbRenderFormats.h"

namespace rendivo::xcb {

void RenderFormats::load(Connection& c) {
    xcb_connection_t* x = c.get();
    Reply<xcb_render_query_pict_formats_reply_t> formats(
        xcb_render_query_pict_formats_reply(x, xcb_render_query_pict_formats(x), nullptr));
    if (!formats)
        throw x11Error(0, QStringLiteral("The X server did not list its picture formats."));
    for (auto it = xcb_render_query_pict_formats_formats_iterator(formats.get()); it.rem;
         xcb_render_pictforminfo_next(&it)) {
        const xcb_render_pictforminfo_t& f = *it.data;
        // Every listed format is recorded, including ones with no alpha mask, so hasAlpha gives
        // false for those rather than treating them as unknown.
        m_hasAlpha[f.id] = f.direct.alpha_mask != 0;
        // Matches byte-aligned ARGB with alpha in the top byte, then red, green and blue; when
        // several formats match, the last one listed wins.
        if (f.type == XCB_RENDER_PICT_TYPE_DIRECT && f.depth == 32 && f.direct.alpha_mask == 0xff &&
            f.direct.alpha_shift == 24 && f.direct.red_mask == 0xff && f.direct.red_shift == 16 &&
            f.direct.green_mask == 0xff && f.direct.green_shift == 8 && f.direct.blue_mask == 0xff &&
            f.direct.blue_shift == 0)
            m_argb = f.id;
    }
    for (auto screen = xcb_render_query_pict_formats_screens_iterator(formats.get()); screen.rem;
         xcb_render_pictscreen_next(&screen)) {
        for (auto depth = xcb_render_pictscreen_depths_iterator(screen.data); depth.rem;
             xcb_render_pictdepth_next(&depth)) {
            for (auto visual = xcb_render_pictdepth_visuals_iterator(depth.data); visual.rem;
                 xcb_render_pictvisual_next(&visual))
                m_visualFormats[visual.data->visual] = visual.data->format;
        }
    }
    if (!m_argb)
        throw x11Error(0, QStringLiteral("The X server has no 32-bit ARGB picture format."));
}

xcb_pixmap_t RenderFormats::makeArgbPixmap(Connection& c, int width, int height,
                                           xcb_render_picture_t& picture) const {
    xcb_connection_t* x = c.get();
    const xcb_pixmap_t pixmap = xcb_generate_id(x);
    // Depth 32 matches the ARGB format loaded above, so the picture created on this pixmap is
    // valid.
    xcb_create_pixmap(x, 32, pixmap, c.root(), uint16_t(width), uint16_t(height));
    picture = xcb_generate_id(x);
    xcb_render_create_picture(x, picture, pixmap, m_argb, 0, nullptr);
    return pixmap;
}

}  // namespace rendivo::xcb
