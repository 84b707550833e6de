/*
 * Looks a window up in the test's table, counting every query whether the window is found or not.
 */
#include "platform/FakeWindowGeometrySource.h"

namespace rendivo {

std::optional<QRectF> FakeWindowGeometrySource::windowBounds(std::uint32_t windowID) {
    ++m_queries;
    const auto it = m_windows.find(windowID);
    if (it == m_windows.end())
        return std::nullopt;
    return it->second;
}

}  // namespace rendivo
