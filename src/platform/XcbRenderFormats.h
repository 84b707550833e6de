#pragma once

// Internal to src/platform (and its tests): the X Render picture formats a
// screen stream draws with, read once per connection on the thread that
// sets the stream up and only read afterwards. A server without a 32-bit
// ARGB format, or one that does not list its formats, throws on load.

#include "platform/XcbConnection.h"

#include <xcb/render.h>

#include <unordered_map>

namespace rendivo::xcb {

class RenderFormats {
public:
    // Throws x11Error when the server lists no formats or none is 32-bit ARGB.
    void load(Connection& c);

    // The format of windows of `visual`; 0 when Render has none for it.
    xcb_render_pictformat_t formatFor(xcb_visualid_t visual) const {
        auto it = m_visualFormats.find(visual);
        return it == m_visualFormats.end() ? 0 : it->second;
    }
    // True when pictures of `format` carry alpha (translucent windows).
    bool hasAlpha(xcb_render_pictformat_t format) const {
        auto it = m_hasAlpha.find(format);
        return it != m_hasAlpha.end() && it->second;
    }
    xcb_render_pictformat_t argb() const { return m_argb; }

    // A 32-bit ARGB pixmap of the root's screen and a picture of it.
    xcb_pixmap_t makeArgbPixmap(Connection& c, int width, int height, xcb_render_picture_t& picture) const;

private:
    xcb_render_pictformat_t m_argb = 0;
    std::unordered_map<xcb_visualid_t, xcb_render_pictformat_t> m_visualFormats;
    std::unordered_map<xcb_render_pictformat_t, bool> m_hasAlpha;
};

}  // namespace rendivo::xcb
