#pragma once

// Internal to src/platform (and its tests): the desktop's background where a
// composed frame leaves out a window of ours, or shows one translucent.
//
// The wallpaper pixmap desktops name on the root (_XROOTPMAP_ID, else
// ESETROOT_PMAP_ID) is drawn when there is one. Without it, a helper window
// of ours (the backdrop) lies under everything over the display: it inherits
// the root's background (pixmap or colour), is redirected off screen so it
// is never drawn there, takes no input, and, cleared, its pixmap holds what
// the bare desktop shows. Black only when neither can be had.
//
// Owned by the window composition, on the stream's thread. Its server
// resources live until the connection closes. A backdrop the server refuses
// is logged once and not tried again.

#include "platform/XcbConnection.h"
#include "platform/XcbRenderFormats.h"

#include <QRect>
#include <QRegion>

namespace rendivo::xcb {

class DesktopBackground {
public:
    // For the display at `region` (root pixels); `hasShape`: the server has
    // the SHAPE extension, without which the backdrop would take clicks.
    DesktopBackground(Connection& c, const RenderFormats& formats, const QRect& region, bool hasShape);

    // Paints `area` (root pixels) of `target`, a picture whose origin is the
    // display's, with the background.
    void paint(const QRegion& area, xcb_render_picture_t target);

    // The backdrop window once made (never a window to capture), else 0.
    xcb_window_t backdropWindow() const { return m_backdropWindow; }

private:
    // A repeating picture of the wallpaper; none when no property names a
    // pixmap we can draw.
    xcb_render_picture_t wallpaper();
    // The backdrop's picture, freshly painted; none where the server
    // cannot make one.
    xcb_render_picture_t rootBackground();

    Connection& m_connection;
    const RenderFormats& m_formats;
    QRect m_region;
    bool m_hasShape = false;
    xcb_atom_t m_wallpaperAtoms[2] = {XCB_ATOM_NONE, XCB_ATOM_NONE};
    xcb_pixmap_t m_wallpaperPixmap = 0;
    xcb_render_picture_t m_wallpaperPicture = 0;
    xcb_window_t m_backdropWindow = 0;
    xcb_pixmap_t m_backdropPixmap = 0;
    xcb_render_picture_t m_backdropPicture = 0;
    bool m_backdropFailed = false;
};

}  // namespace rendivo::xcb
