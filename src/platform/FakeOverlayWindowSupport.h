/*
 * Stores shape and focus calls in the order they are made and answers the compositor and focus
 * questions from settable values. Compositing reads as running and window 0 as focused until the
 * test sets otherwise. Nothing is applied to real windows.
 */
#pragma once

#include "platform/OverlayWindowSupport.h"

#include <optional>
#include <vector>

namespace rendivo {

// Records every shape it is given and every window given the focus;
// answers the compositor and focus questions as told.
class FakeOverlayWindowSupport : public OverlayWindowSupport {
public:
    struct ShapeCall {
        quintptr windowId = 0;
        std::optional<QRegion> region;  // none: the shape was cleared
    };

    void setBoundingShape(quintptr windowId, const QRegion& region) override {
        m_shapes.push_back({windowId, region});
    }
    // A cleared shape is logged as an entry with no region, so a test can tell a clear from
    // setting an empty region.
    void clearBoundingShape(quintptr windowId) override { m_shapes.push_back({windowId, std::nullopt}); }
    bool compositingManagerRunning() override {
        ++m_compositorChecks;
        return m_compositing;
    }

    quintptr focusedWindow() override { return m_focused; }
    // Giving focus also changes what focusedWindow answers. setFocusedWindow changes that answer
    // without logging a call.
    void giveFocusTo(quintptr windowId) override {
        m_focusGiven.push_back(windowId);
        m_focused = windowId;
    }

    void setCompositing(bool running) { m_compositing = running; }
    void setFocusedWindow(quintptr windowId) { m_focused = windowId; }
    const std::vector<quintptr>& focusGiven() const { return m_focusGiven; }
    const std::vector<ShapeCall>& shapes() const { return m_shapes; }
    int compositorChecks() const { return m_compositorChecks; }

private:
    std::vector<ShapeCall> m_shapes;
    bool m_compositing = true;
    int m_compositorChecks = 0;
    quintptr m_focused = 0;
    std::vector<quintptr> m_focusGiven;
};

}  // namespace rendivo
