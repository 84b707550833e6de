/*
 * Blends XFixes's cursor image into a captured BGRA frame. The pointer's root position is scaled
 * from the source rectangle to the output rectangle, but the image is not scaled. Pixels falling
 * outside the frame are skipped.
 */
#include "platform/XcbCursor.h"

#include <algorithm>
#include <cmath>

namespace rendivo::xcb {

void drawCursor(Connection& c, xcb_xfixes_get_cursor_image_cookie_t cookie, const QRect& sourceRect,
                const QRect& outRect, uint8_t* pixels, int width, int height) {
    Reply<xcb_xfixes_get_cursor_image_reply_t> image(xcb_xfixes_get_cursor_image_reply(c.get(), cookie, nullptr));
    if (!image || image->width == 0 || image->height == 0)
        return;
    const double sx = double(outRect.width()) / sourceRect.width();
    const double sy = double(outRect.height()) / sourceRect.height();
    // Example: source at x 100 with width 1920, output at x 0 with width 960, so sx is 0.5. A
    // pointer at x 1100 maps to 500. A hot spot at x 3 then puts the image's left edge at 497.
    const int left = outRect.x() + int(std::lround((image->x - sourceRect.x()) * sx)) - image->xhot;
    const int top = outRect.y() + int(std::lround((image->y - sourceRect.y()) * sy)) - image->yhot;
    const uint32_t* cursor = xcb_xfixes_get_cursor_image_cursor_image(image.get());
    auto* frame = reinterpret_cast<uint32_t*>(pixels);
    for (int cy = 0; cy < image->height; ++cy) {
        const int y = top + cy;
        if (y < 0 || y >= height)
            continue;
        for (int cx = 0; cx < image->width; ++cx) {
            const int x = left + cx;
            if (x < 0 || x >= width)
                continue;
            // Premultiplied ARGB over an opaque pixel.
            const uint32_t src = cursor[cy * image->width + cx];
            const uint32_t alpha = src >> 24;
            if (alpha == 0)
                continue;
            // size_t keeps the offset from overflowing int on large frames.
            uint32_t& dst = frame[std::size_t(y) * std::size_t(width) + std::size_t(x)];
            const uint32_t inverse = 255 - alpha;
            uint32_t out = 0xff000000u;
            for (int shift = 0; shift < 24; shift += 8) {
                const uint32_t s = (src >> shift) & 0xff;
                const uint32_t d = (dst >> shift) & 0xff;
                // Source over, rounded. Alpha 128 gives an inverse of 127, so a destination
                // channel of 200 keeps (25400+127)/255 = 100. Added to a source channel of 100,
                // that makes 200. Output alpha stays opaque.
                out |= std::min<uint32_t>(255, s + (d * inverse + 127) / 255) << shift;
            }
            dst = out;
        }
    }
}

}  // namespace rendivo::xcb
