#pragma once

#include "model/RecordingScene.h"

#include <QPointF>
#include <QRectF>

#include <optional>

namespace rendivo {

// Where the parts of a scene's layout sketch go in a w × h area, origin at
// the top left. The webcam's diameter and margin follow the height alone,
// as the overlay in the recording does, so a wider sketch only spreads the
// corners apart.
struct ScenePreviewLayout {
    // The source label's one line: its centre and the width it is cut to.
    QPointF labelCentre;
    double labelWidth = 0;
    // Present only when the scene shows the whiteboard.
    std::optional<QRectF> whiteboard;
    // The webcam circle's bounds; present only when the camera is visible.
    std::optional<QRectF> webcam;
};

ScenePreviewLayout scenePreviewLayout(double w, double h, const RecordingScene& scene);

}  // namespace rendivo
