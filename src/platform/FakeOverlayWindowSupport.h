#pragma once

#include "platform/OverlayWindowSupport.h"

#include <optional>
#include <vector>

namespace rendivo {

// Records every shape it is given; answers the compositor question as told.
class FakeOverlayWindowSupport : public OverlayWindowSupport {
public:
    struct ShapeCall {
        quintptr windowId = 0;
        std::optional<QRegion> region;  // none: the shape was cleared
    };

    void setBoundingShape(quintptr windowId, const QRegion& region) override {
        m_shapes.push_back({windowId, region});
    }
    void clearBoundingShape(quintptr windowId) override { m_shapes.push_back({windowId, std::nullopt}); }
    bool compositingManagerRunning() override {
        ++m_compositorChecks;
        return m_compositing;
    }

    void setCompositing(bool running) { m_compositing = running; }
    const std::vector<ShapeCall>& shapes() const { return m_shapes; }
    int compositorChecks() const { return m_compositorChecks; }

private:
    std::vector<ShapeCall> m_shapes;
    bool m_compositing = true;
    int m_compositorChecks = 0;
};

}  // namespace rendivo
