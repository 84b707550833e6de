#pragma once

#include "platform/WindowGeometrySource.h"

#include <map>

namespace rendivo {

// Windows set by the test; a window that was never set or was removed is
// missing. Counts the queries.
class FakeWindowGeometrySource : public WindowGeometrySource {
public:
    void setWindow(std::uint32_t windowID, const QRectF& bounds) { m_windows[windowID] = bounds; }
    void removeWindow(std::uint32_t windowID) { m_windows.erase(windowID); }
    int queryCount() const { return m_queries; }

    std::optional<QRectF> windowBounds(std::uint32_t windowID) override;

private:
    std::map<std::uint32_t, QRectF> m_windows;
    int m_queries = 0;
};

}  // namespace rendivo
