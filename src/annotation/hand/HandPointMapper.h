#pragma once

#include "model/Homography.h"
#include "model/NormalizedPoint.h"

#include <QPointF>

#include <optional>

namespace rendivo {

// Camera point to screen fraction: through the calibration's homography,
// or without one mirrored on both axes, so that the hand of a presenter
// facing the camera moves the pointer the way the hand moves, and the
// camera's upward y becomes the screen's downward y.
struct HandPointMapper {
    std::optional<Homography> homography;

    NormalizedPoint map(QPointF cameraPoint) const {
        if (homography) {
            const QPointF mapped = homography->apply(cameraPoint);
            return {mapped.x(), mapped.y()};
        }
        return {1 - cameraPoint.x(), 1 - cameraPoint.y()};
    }
};

}  // namespace rendivo
