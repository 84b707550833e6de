#pragma once

#include <QRectF>

#include <cstdint>
#include <optional>

namespace rendivo {

// Reads the current bounds of one top-level window, for following a
// captured window while it moves or resizes. Used on the main thread.
class WindowGeometrySource {
public:
    virtual ~WindowGeometrySource() = default;

    // The window's bounds in screen coordinates with the origin at the top
    // left and y growing downwards, or none when the window no longer
    // exists (or the display cannot be reached).
    virtual std::optional<QRectF> windowBounds(std::uint32_t windowID) = 0;
};

}  // namespace rendivo
