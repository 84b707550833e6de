/*
 * Decides whether the screen can be recorded by trying it: it opens a connection to the display
 * and reads one pixel of the root window. preflight is simply deniedReason returning empty text. A
 * Wayland session with no X display named or set gets fixed text before any connection is tried.
 * When the connection throws, the error's own description is returned, except in Wayland sessions,
 * which again get the Wayland text.
 */
#include "platform/XcbScreenCaptureAccess.h"

#include "platform/XcbConnection.h"

namespace rendivo {

XcbScreenCaptureAccess::XcbScreenCaptureAccess(QString displayName) : m_displayName(std::move(displayName)) {}

QString XcbScreenCaptureAccess::waylandText() {
    return QStringLiteral(
        "This session runs Wayland without an X11 display, so the screen cannot be recorded. "
        "Log in with an X11 (Xorg) session, or start Rendivo with an X11 display, and try again.");
}

bool XcbScreenCaptureAccess::preflight() { return deniedReason().isEmpty(); }

QString XcbScreenCaptureAccess::deniedReason() {
    // There is no X display only when no display name was given and DISPLAY is unset or empty.
    const bool noX11 = m_displayName.isEmpty() && qEnvironmentVariableIsEmpty("DISPLAY");
    const bool wayland = !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
                         qEnvironmentVariable("XDG_SESSION_TYPE") == QLatin1String("wayland");
    if (noX11 && wayland)
        return waylandText();
    try {
        xcb::Connection c(m_displayName);
        // A 1×1 read of all planes is the smallest real read; a refused read gives a null reply,
        // and the error is held only so it is freed.
        auto cookie = xcb_get_image(c.get(), XCB_IMAGE_FORMAT_Z_PIXMAP, c.root(), 0, 0, 1, 1, ~0u);
        xcb_generic_error_t* error = nullptr;
        xcb::Reply<xcb_get_image_reply_t> image(xcb_get_image_reply(c.get(), cookie, &error));
        xcb::Reply<xcb_generic_error_t> errorHolder(error);
        if (!image)
            return QStringLiteral("The X11 display does not allow reading the screen.");
        return {};
    } catch (const Error& e) {
        // A Wayland session whose DISPLAY is set but cannot be opened still gets the Wayland text,
        // not the connection error.
        if (wayland)
            return waylandText();
        return e.errorDescription();
    }
}

}  // namespace rendivo
