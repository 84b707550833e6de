#pragma once

// Internal to src/platform: the pointer drawn into a screen stream's frame.
// X never includes the pointer in a read picture, so XFixes's image of it is
// blended in on the client side, on the stream's thread, after the read. A
// cursor the server cannot give leaves the frame as it is.

#include "platform/XcbConnection.h"

#include <QRect>

#include <xcb/xfixes.h>

#include <cstdint>

namespace rendivo::xcb {

// Draws the cursor image of `cookie` into `pixels` (opaque BGRA rows of
// `width` x `height`), where `sourceRect` (root pixels) appears at `outRect`
// of the frame: the hot spot lands where the pointer is, and the image keeps
// its own size.
void drawCursor(Connection& c, xcb_xfixes_get_cursor_image_cookie_t cookie, const QRect& sourceRect,
                const QRect& outRect, uint8_t* pixels, int width, int height);

}  // namespace rendivo::xcb
