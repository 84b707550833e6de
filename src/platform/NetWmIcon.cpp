/*
 * Walks the flat property list one entry (width, height, pixels) at a time, remembering the offset
 * and size of the best match. It then copies that picture's rows into an ARGB32 image.
 */
#include "platform/NetWmIcon.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace rendivo {

QImage NetWmIcon::nearest(const std::uint32_t* values, std::size_t count, int side) {
    struct Found {
        std::size_t offset;
        std::uint32_t width, height;
    };
    std::optional<Found> best;
    const auto distance = [side](const Found& f) { return std::abs(int(std::max(f.width, f.height)) - side); };
    std::size_t at = 0;
    // A null list skips the scan and gives a null image; each entry needs at least its two header
    // values.
    while (values && count - at >= 2) {
        const std::uint32_t width = values[at];
        const std::uint32_t height = values[at + 1];
        // A zero or oversized side ends the whole scan; later entries are not read.
        if (width == 0 || height == 0 || width > kMaxSide || height > kMaxSide)
            break;
        const std::size_t pixels = std::size_t(width) * height;  // at most 2^20, no overflow
        // Compares the values left after the header with the picture's pixel count.
        if (count - at - 2 < pixels)
            break;  // cut short
        const Found found{at + 2, width, height};
        // Ties go to the larger picture: for side 32, sides 24 and 40 are both 8 away, so 40 wins.
        // An equal size found later never replaces an earlier one.
        if (!best || distance(found) < distance(*best) ||
            (distance(found) == distance(*best) && std::max(width, height) > std::max(best->width, best->height)))
            best = found;
        at += 2 + pixels;
    }
    if (!best)
        return {};
    QImage image(int(best->width), int(best->height), QImage::Format_ARGB32);
    if (image.isNull())
        return {};
    // Copies `width` values per row, starting at the picture's offset plus y × width.
    for (std::uint32_t y = 0; y < best->height; ++y)
        std::memcpy(image.scanLine(int(y)), values + best->offset + std::size_t(y) * best->width,
                    std::size_t(best->width) * sizeof(std::uint32_t));
    return image;
}

}  // namespace rendivo
