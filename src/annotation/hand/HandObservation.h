#pragma once

#include "model/HandJoint.h"

#include <QPointF>

#include <optional>

namespace rendivo {

// What one analysed webcam frame says about the presenter's hand. Points
// are camera points (unmirrored image, origin lower-left, y up).
struct HandObservation {
    double timestamp = 0;  // the frame's presentation time, seconds
    std::optional<QPointF> indexTip;
    std::optional<QPointF> thumbTip;
    std::optional<QPointF> indexMCP;
    double confidence = 0;  // of the index fingertip; 0 when no hand was usable
    bool isOpenPalm = false;
    bool isFist = false;
    std::optional<QPointF> anchor;  // where a fist is: middle or index base knuckle
    bool isIndexExtended = false;

    bool operator==(const HandObservation&) const = default;

    // No hand, a failed analysis, or a fingertip too uncertain to use.
    static HandObservation empty(double timestamp) {
        HandObservation observation;
        observation.timestamp = timestamp;
        return observation;
    }
};

// The observation of a frame whose detector found `joints`; the empty one
// unless the index fingertip is seen with a confidence of at least 0.3.
HandObservation makeHandObservation(const HandJoints& joints, double timestamp);

// Confidence floors: a joint counts only when its confidence is strictly
// above the floor, except for the fist, where at the floor is enough.
bool classifyOpenPalm(const HandJoints& joints, double floor);
bool classifyFist(const HandJoints& joints, double floor);
bool classifyIndexExtended(const HandJoints& joints, double floor);
// The middle base knuckle, else the index base knuckle, each only when
// seen with a confidence above 0.3.
std::optional<QPointF> handAnchorPoint(const HandJoints& joints);

}  // namespace rendivo
