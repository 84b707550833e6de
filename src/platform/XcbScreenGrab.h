#pragma once

// Internal to src/platform (and its tests): one picture of a display or a
// window read into a frame buffer, at the frame's size, with the pointer.
//
// Display capture: without excluded processes, or while none of their
// windows shows, one MIT-SHM read of the root window (the fast path), or a
// Render scale into an output pixmap when the frame's size differs. When an
// excluded window shows, the frame is composed without it (WindowComposer).
// Window capture draws that window's redirected contents, scaled to fit the
// frame with its shape kept; the rest is black.
//
// Made and used on the stream's thread, over the stream's connection; its
// server resources live until the connection closes. What cannot be
// captured (a display not connected, a window gone or hidden, an extension
// missing) throws x11Error when made; a read that fails answers an Error.

#include "platform/ScreenStream.h"
#include "platform/XcbConnection.h"
#include "platform/XcbRenderFormats.h"
#include "platform/XcbShmGrab.h"
#include "platform/XcbWindowComposer.h"

#include <QRect>

#include <xcb/render.h>

#include <memory>
#include <optional>

namespace rendivo::xcb {

// What a read of a picture tells besides its pixels.
struct PictureRead {
    // When the server's answer with the picture arrived (see readImage):
    // neither the picture nor the pointer drawn into it is newer.
    HostTimeNs answeredNs = 0;
    bool composed = false;  // display capture: composed without the excluded windows
};

class ScreenGrab {
public:
    ScreenGrab(Connection& c, const ScreenCaptureFilter& filter, int width, int height, bool showsCursor);

    // `count` frame buffers to read into; shared memory when the server
    // takes it, each then already written once by the server (a read of the
    // screen's corner at the frame's size, or of the output picture when the
    // frame is larger than the screen), so that no frame pays for the
    // server's first touch of its pages.
    std::shared_ptr<FrameBufferPool> createBuffers(int count);

    // Reads the display into `buffer`, and tells of the read in `read`.
    std::optional<Error> grabDisplay(const FrameBufferPool::Buffer& buffer, PictureRead& read);
    // Reads the captured window into `buffer`, and tells of the read in `read`.
    std::optional<Error> grabWindow(const FrameBufferPool::Buffer& buffer, PictureRead& read);

    // The composition, when excluded windows can be left out; else null.
    WindowComposer* composer() { return m_composer.get(); }
    bool hasXfixes() const { return m_hasXfixes; }

private:
    void scaleInto(xcb_render_picture_t source, const QRect& sourceRect);
    void warmUp(const FrameBufferPool& pool, int count);

    Connection& m_connection;
    ScreenCaptureFilter m_filter;
    int m_width = 0;
    int m_height = 0;
    bool m_showsCursor = false;
    bool m_hasShm = false;
    bool m_hasRender = false;
    bool m_hasComposite = false;
    bool m_hasXfixes = false;
    RenderFormats m_formats;

    // Display capture.
    QRect m_region;  // root pixels of the display
    xcb_render_picture_t m_rootPicture = 0;
    std::unique_ptr<WindowComposer> m_composer;

    // Window capture.
    xcb_render_picture_t m_windowPicture = 0;
    double m_windowScale = 0;

    // Output at the frame's size (used when scaling or for windows).
    xcb_pixmap_t m_outputPixmap = 0;
    xcb_render_picture_t m_outputPicture = 0;
};

}  // namespace rendivo::xcb
